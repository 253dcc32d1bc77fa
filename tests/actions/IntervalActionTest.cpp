/*
 * Checks the numbers interval actions produce. RotateTo's choice of the shorter way, RotateBy on
 * separate skews and in 3D, and MoveBy and JumpBy adding deltas so they stack are all covered.
 * Also tested are MoveTo and ScaleTo fixing their distance at start, FadeTo truncation, and the
 * link between a fade or sequence and its reverse. Actions with no target are stepped last. Most
 * cases call startWithTarget and then update at a chosen t. runToEnd and frames instead drive the
 * action manager.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/JumpBy.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/RotateTo.h"
#include "engine/actions/ScaleBy.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "tests/actions/ActionFixture.h"

namespace engine {
namespace {

// Adds runToEnd, which feeds the manager directly: with dt 1/60 and 5 steps it covers 0 + 4/60 ≈
// 0.067 s.
class IntervalActionTest : public test::ActionFixture {
protected:
    // Steps the node's actions steps times: a first step of 0, then steps of dt.
    void runToEnd(float dt, int steps) {
        for (int i = 0; i < steps; ++i) {
            manager->update(i == 0 ? 0.0f : dt);
        }
    }
};

// Worked case 350 to 10: the raw difference of -340 becomes +20, giving 360 at half and 370 at the
// end. Exact half turns keep the sign asked for: 90 to 270 goes up and 270 to 90 goes down. 90 to
// 450 is the same angle, so nothing moves.
TEST_F(IntervalActionTest, RotateToTakesTheShorterWayButKeepsHalfTurnsAsAsked) {
    const struct {
        float from;
        float to;
        float half;  // rotation at t = 0.5
        float end;   // rotation at t = 1
    } cases[] = {
        {0, 90, 45, 90},     {350, 10, 360, 370}, {0, 180, 90, 180},       {0, -180, -90, -180},
        {90, 270, 180, 270}, {270, 90, 180, 90},  {90, 450, 90, 90},       {-90, 90, 0, 90},
        {0, 720, 180, 360},  {720, 90, 45, 90},   {-350, -10, -360, -370},
    };
    for (const auto& c : cases) {
        Node* turned = Node::create();
        turned->setRotation(c.from);
        RotateTo* action = RotateTo::create(1, c.to);
        action->startWithTarget(turned);
        action->update(0.5f);
        EXPECT_FLOAT_EQ(turned->getRotation(), c.half) << c.from << " to " << c.to;
        action->update(1.0f);
        EXPECT_FLOAT_EQ(turned->getRotation(), c.end) << c.from << " to " << c.to;
        // The final rotation appears on rotation skew Y as well as on getRotation().
        EXPECT_FLOAT_EQ(turned->getRotationSkewY(), c.end) << c.from << " to " << c.to;
    }
}

// Successive RotateTo calls on one node. From 270, asking for 0 turns forward by +90 to 360. The
// next turn to 90 then rests at 90, not 450.
TEST_F(IntervalActionTest, TheFramesQuarterTurnsRestAtThreeHundredSixtyThenNinety) {
    const float asked[] = {90, 180, 270, 0, 90};
    const float resting[] = {90, 180, 270, 360, 90};
    for (int i = 0; i < 5; ++i) {
        run(RotateTo::create(0.05f, asked[i]));
        runToEnd(1.0f / 60, 5);
        EXPECT_FLOAT_EQ(node->getRotation(), resting[i]) << "turn " << i;
    }
}

// Skews of 10 and 20 each turn by 90 on their own: at half they read 55 and 65, and at the end 100
// and 110.
TEST_F(IntervalActionTest, SkewsThatDifferStayApartAndEqualOnesTurnAsOne) {
    node->setRotationSkewX(10);
    node->setRotationSkewY(20);
    RotateBy* by = RotateBy::create(1, 90);
    by->startWithTarget(node);
    by->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 55);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 65);
    by->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 100);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 110);

    // Equal skews but different amounts are set apart too.
    node->setRotation(0);
    RotateBy* apart = RotateBy::create(1, 30, 60);
    apart->startWithTarget(node);
    apart->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 60);

    // Its reverse negates both amounts.
    RotateBy* back = apart->reverse();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 0);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 0);

    // A 3D turn goes through the 3D rotation.
    RotateBy* turn3D = RotateBy::create(1, Vec3(10, 20, 30));
    turn3D->startWithTarget(node);
    turn3D->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation3D().x, 10);
    EXPECT_FLOAT_EQ(node->getRotation3D().y, 20);
    EXPECT_FLOAT_EQ(node->getRotation3D().z, 30);
}

// Two MoveBy actions on one node add their deltas: four 0.25 s steps after a 0 step reach (100,
// 50).
TEST_F(IntervalActionTest, MovesAndJumpsStackWithEachOtherAndWithCode) {
    run(MoveBy::create(1, Vec2(100, 0)));
    run(MoveBy::create(1, Vec2(0, 50)));
    runToEnd(0.25f, 5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);

    // Code moves the node by (10, 0) during the move.
    node->setPosition(0, 0);
    run(MoveBy::create(1, Vec2(100, 0)));
    frames({0.0f, 0.5f});
    // The node is moved by hand from 50 to 60 mid-move. The last half still adds 50, ending at 110
    // rather than 100.
    node->setPosition(node->getPositionX() + 10, node->getPositionY());
    frames({0.5f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 110);

    // A jump and a move: the jump's arcs ride on the move.
    node->setPosition(0, 0);
    // A JumpBy of (100, 0) with height 50 and 2 jumps. At 0.5 the first arc lands, so the jump
    // adds nothing to y, and the move's 10 gives 10.
    JumpBy* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    run(jump);
    run(MoveBy::create(1, Vec2(0, 20)));
    frames({0.0f, 0.25f});
    // Jump first in the update: its arc's top (50) plus the move's share so far (0 then 5).
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
    EXPECT_FLOAT_EQ(node->getPositionY(), 55);
    frames({0.25f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_FLOAT_EQ(node->getPositionY(), 10);
    frames({0.5f});
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getPositionY(), 20);

    // Reversed, the jump comes back along the same arcs.
    JumpBy* back = jump->reverse();
    back->startWithTarget(node);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
    EXPECT_FLOAT_EQ(node->getPositionY(), 70);
}

// From (10, 10, 4) toward (110, 60) at Z 0, the delta is (100, 50, -4), so t = 0.5 gives (60, 35,
// 2).
TEST_F(IntervalActionTest, MoveToTakesItsDistanceAtStartAndRunTwiceStaysPut) {
    node->setPosition3D(Vec3(10, 10, 4));
    MoveTo* to = MoveTo::create(1, Vec2(110, 60));
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
    EXPECT_FLOAT_EQ(node->getPositionY(), 35);
    // The 2D form aims at Z 0.
    EXPECT_FLOAT_EQ(node->getPositionZ(), 2);
    to->update(1.0f);
    to->stop();
    // Restarted where it ended, the delta is taken afresh as zero, so the node stays at (110, 60).
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 110);
    EXPECT_FLOAT_EQ(node->getPositionY(), 60);
    EXPECT_EQ(to->reverse(), nullptr);

    // The reverse of MoveBy (1, 2, 3) moves by (-1, -2, -3): from (110, 60, 0) it reaches (109,
    // 58, -3).
    MoveBy* by = MoveBy::create(1, Vec3(1, 2, 3));
    MoveBy* back = by->reverse();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 109);
    EXPECT_FLOAT_EQ(node->getPositionY(), 58);
    EXPECT_FLOAT_EQ(node->getPositionZ(), -3);
}

TEST_F(IntervalActionTest, ScaleByAndItsReverseAndScaleToDrivesZToOne) {
    node->setScale(0.5f);
    // ScaleBy 2 takes 0.5 to 1 on X, Y and Z. Its reverse brings them back to 0.5.
    run(Sequence::create(ScaleBy::create(1, 2), ScaleBy::create(1, 2)->reverse(), nullptr));
    frames({0.0f, 1.0f});
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1.0f);
    frames({1.0f});
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 0.5f);

    node->setScaleZ(7);
    // From X 0.5, Y 0.5 and Z 7 toward 2, 3 and Z 1. At half: 0.5 + 1.5/2 = 1.25, 0.5 + 2.5/2 =
    // 1.75 and 7 - 6/2 = 4.
    ScaleTo* to = ScaleTo::create(1, 2, 3);
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.75f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 4.0f);
    to->update(1.0f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1.0f);
    EXPECT_EQ(to->reverse(), nullptr);

    // By 0 and back: odd scales, nothing worse.
    ScaleBy* zero = ScaleBy::create(1, 0);
    zero->startWithTarget(node);
    zero->update(1.0f);
    EXPECT_EQ(node->getScaleX(), 0.0f);
    ScaleBy* inverse = zero->reverse();
    inverse->startWithTarget(node);
    inverse->update(0.5f);
    inverse->update(1.0f);
}

TEST_F(IntervalActionTest, FadesComputeInFloatAndTruncate) {
    const struct {
        uint8_t from;
        uint8_t to;
        float t;
        uint8_t expected;
    } cases[] = {{255, 0, 0.5f, 127},    {0, 255, 0.5f, 127},   {200, 100, 0.25f, 175},
                 {10, 250, 0.999f, 249}, {100, 100, 0.7f, 100}, {0, 255, 1.0f, 255}};
    for (const auto& c : cases) {
        node->setOpacity(c.from);
        FadeTo* fade = FadeTo::create(1, c.to);
        fade->startWithTarget(node);
        fade->update(c.t);
        EXPECT_EQ(node->getOpacity(), c.expected) << int(c.from) << " to " << int(c.to);
    }
    EXPECT_EQ(FadeTo::create(1, 9)->reverse(), nullptr);
}

// A fade's reverse goes back to the opacity the forward fade started from: 200 after FadeOut, and
// 60 after FadeIn.
TEST_F(IntervalActionTest, AFadeAndItsReverseBringTheNodeBackToItsOpacity) {
    node->setOpacity(200);
    FadeOut* out = FadeOut::create(1);
    run(Sequence::create(out, out->reverse(), nullptr));
    frames({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 0);
    frames({1.0f});
    EXPECT_EQ(node->getOpacity(), 200);

    node->setOpacity(60);
    FadeIn* in = FadeIn::create(1);
    run(Sequence::create(in, in->reverse(), nullptr));
    frames({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 255);
    frames({1.0f});
    EXPECT_EQ(node->getOpacity(), 60);

    // A clone carries no link: it fades all the way.
    node->setOpacity(200);
    // The clone of a reversed FadeOut has no forward partner, so it fades from 200 all the way to
    // 255.
    FadeTo* linked = FadeOut::create(1)->reverse();
    run(linked->clone());
    frames({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(IntervalActionTest, TheReverseOfAFreedSequenceStillReadsItsPartner) {
    node->setOpacity(200);
    Sequence* forward = Sequence::create(FadeOut::create(1), nullptr);
    Sequence* backward = forward->reverse();
    // Retained so that it survives the pool clear below, which frees the forward sequence.
    backward->retain();
    run(forward);
    frames({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 0);
    // The frame ends: the forward sequence and its fade-out go, but for the link.
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();

    run(backward);
    backward->release();
    // Run after its partner is gone, the reverse still fades from 0 back to 200.
    frames({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 200);
}

TEST_F(IntervalActionTest, UpdatesWithoutATargetDoNothing) {
    Action* actions[] = {MoveBy::create(1, Vec2(1, 1)),
                         MoveTo::create(1, Vec2(1, 1)),
                         JumpBy::create(1, Vec2(1, 1), 5, -3),
                         RotateTo::create(1, 90),
                         RotateBy::create(1, 90),
                         ScaleTo::create(1, 2),
                         ScaleBy::create(1, 2),
                         FadeTo::create(1, 9),
                         FadeIn::create(1),
                         FadeOut::create(1)};
    // Each action is started with no target, stepped, updated and stopped. No values are checked:
    // the calls only have to return.
    for (Action* action : actions) {
        action->startWithTarget(nullptr);
        action->step(0.0f);
        action->step(0.5f);
        action->update(1.0f);
        action->stop();
    }
}

}  // namespace
}  // namespace engine
