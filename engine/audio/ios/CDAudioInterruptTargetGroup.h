#pragma once

#include <vector>

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace audio {

/// Passes mute and enable switches on to every member.
class CDAudioInterruptTargetGroup : public engine::Ref, public CDAudioInterruptProtocol {
public:
    /// Autoreleased.
    static CDAudioInterruptTargetGroup* create();

    /// Gives the target the group's switches and keeps it (retained).
    template <class Target>
    void addAudioInterruptTarget(Target* target) {
        addTarget(target, target);
    }
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    CDAudioInterruptTargetGroup() { children_.reserve(32); }
    void addTarget(engine::Ref* object, CDAudioInterruptProtocol* target);

    struct Child {
        engine::RefPtr<engine::Ref> object;
        CDAudioInterruptProtocol* target;
    };
    std::vector<Child> children_;
    bool enabled_ = true;
    bool mute_ = false;
};

}  // namespace audio
