#include "engine/audio/ios/CDAudioInterruptTargetGroup.h"

#include <algorithm>
#include <new>

namespace audio {

CDAudioInterruptTargetGroup* CDAudioInterruptTargetGroup::create() {
    auto* group = new (std::nothrow) CDAudioInterruptTargetGroup();
    return engine::autoreleasedOrNull(group, group != nullptr);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (const Child& child : children_) {
        child.object->release();
    }
}

void CDAudioInterruptTargetGroup::addTarget(engine::Ref* object, CDAudioInterruptProtocol* target) {
    if (!object || !target) {
        return;
    }
    target->setMute(mute_);
    target->setEnabled(enabled_);
    object->retain();
    children_.push_back(Child{object, target});
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    const auto found =
        std::find_if(children_.begin(), children_.end(),
                     [target](const Child& child) { return child.target == target; });
    if (found != children_.end()) {
        engine::Ref* object = found->object;
        children_.erase(found);
        object->release();
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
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
