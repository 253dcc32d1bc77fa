#include "engine/audio/ios/CDAudioInterruptTargetGroup.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/audio/AudioTestSupport.h"

namespace audio {
namespace {

using Log = std::vector<std::string>;

// A member that notes its switches and its end in a shared log.
class Member : public engine::Ref, public CDAudioInterruptProtocol {
public:
    static Member* make(std::string name, Log* log) {
        return new (std::nothrow) Member(std::move(name), log);
    }
    ~Member() override { _log->push_back("free " + _name); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override {
        _mute = mute;
        _log->push_back(_name + (mute ? " muted" : " unmuted"));
    }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override {
        _enabled = enabled;
        _log->push_back(_name + (enabled ? " enabled" : " disabled"));
    }

private:
    Member(std::string name, Log* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    Log* _log;
    bool _mute = true;
    bool _enabled = false;
};

TEST(CDAudioInterruptTargetGroupTest, KeepsItsMembersUntilTheyAreRemovedOrTheGroupGoes) {
    Log log;
    CDAudioInterruptTargetGroup* group = owned(CDAudioInterruptTargetGroup::create());
    Member* a = Member::make("a", &log);
    Member* b = Member::make("b", &log);
    Member* c = Member::make("c", &log);

    // A member takes the group's switches as it joins, and the group holds it from then on.
    for (Member* member : {a, b, c}) {
        group->addAudioInterruptTarget(member);
        EXPECT_EQ(member->getReferenceCount(), 2u);
        member->release();
    }
    EXPECT_EQ(log,
              (Log{"a unmuted", "a enabled", "b unmuted", "b enabled", "c unmuted", "c enabled"}));
    log.clear();

    group->setMute(true);
    group->setEnabled(true);  // already so: nothing is passed on
    EXPECT_EQ(log, (Log{"a muted", "b muted", "c muted"}));
    log.clear();

    // A removed member is let go once it is out of the group, which then no longer reaches it.
    group->removeAudioInterruptTarget(b);
    EXPECT_EQ(log, (Log{"free b"}));
    log.clear();
    group->setMute(false);
    EXPECT_EQ(log, (Log{"a unmuted", "c unmuted"}));
    log.clear();

    // The group lets the rest go in the order they joined.
    group->release();
    EXPECT_EQ(log, (Log{"free a", "free c"}));
}

}  // namespace
}  // namespace audio
