#pragma once

namespace audio {

/// Something that can be muted (silenced, still running) and disabled (stopped, refusing to
/// play) as a whole.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace audio
