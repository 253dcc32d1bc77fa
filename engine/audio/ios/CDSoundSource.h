#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "host/audio/OpenAL.h"

namespace audio {

class CDSoundEngine;

/// One source of the sound engine held for one user alone (locked against plays while it
/// lives), with its own gain, pitch, pan, looping, mute and enable switches. Used on the main
/// thread; its OpenAL calls take the engine's lock, as a load on another thread may be reading
/// the context's error.
class CDSoundSource : public engine::Ref, public CDAudioInterruptProtocol {
public:
    /// Autoreleased; made by the engine's soundSourceForSound.
    static CDSoundSource* create(host::al::Uint sourceId, int sourceIndex,
                                 CDSoundEngine* soundEngine);
    ~CDSoundSource() override;

    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play();
    bool stop();
    bool pause();
    bool rewind();

    /// Attaches another buffer of the engine.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    host::al::Uint sourceId() const { return _sourceId; }
    int lastErrorCode() const { return lastError; }

private:
    friend class CDSoundEngine;
    CDSoundSource(host::al::Uint sourceId, int sourceIndex, CDSoundEngine* soundEngine);

    /// Makes one OpenAL call on the source under the engine's output lock, keeping the call's own
    /// error in lastError; false, with an invalid-operation error, without a call when the
    /// engine's output has closed (its source is gone) or exit has begun stopping the output.
    template <class Call>
    bool callOpenAL(Call&& call);

    host::al::Uint _sourceId;
    unsigned int _sourceIndex;
    engine::RefPtr<CDSoundEngine> _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
    int lastError = 0;
};

}  // namespace audio
