/*
 * Keeps a group of interrupt targets in step. Each new member takes the group's current mute and
 * enabled state, and later changes reach every member only when the group's value actually
 * changes. Each member holds a reference to its object beside the bare target pointer, so the
 * object stays alive while it is in the group.
 */
#include "engine/audio/ios/CDAudioInterruptTargetGroup.h"

#include <algorithm>
#include <new>
#include <utility>

namespace audio {

CDAudioInterruptTargetGroup* CDAudioInterruptTargetGroup::create() {
    auto* group = new (std::nothrow) CDAudioInterruptTargetGroup();
    return engine::autoreleasedOrNull(group, group != nullptr);
}

void CDAudioInterruptTargetGroup::addTarget(engine::Ref* object, CDAudioInterruptProtocol* target) {
    // A null object or target leaves the group unchanged and untouched.
    if (!object || !target) {
        return;
    }
    target->setMute(mute_);
    target->setEnabled(enabled_);
    children_.push_back(Child{engine::RefPtr<engine::Ref>(object), target});
}

// A target that was added twice is listed twice, and each call removes only its first entry; a
// target not in the group changes nothing.
void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    const auto found =
        std::find_if(children_.begin(), children_.end(),
                     [target](const Child& child) { return child.target == target; });
    if (found != children_.end()) {
        // Let go only once the member is out of the list, which its destructor may come back to.
        const engine::RefPtr<engine::Ref> object = std::move(found->object);
        children_.erase(found);
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // Setting the value the group already has does nothing, so no member is told again.
    if (mute == mute_) {
        return;
    }
    mute_ = mute;
    for (const Child& child : children_) {
        child.target->setMute(mute);
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    for (const Child& child : children_) {
        child.target->setEnabled(enabled);
    }
}

}  // namespace audio
