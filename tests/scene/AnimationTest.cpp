/*
 * Checks how an animation's duration follows from its frames' delay units, and what cloning copies
 * or shares. An animation is built either from bare sprite frames, each counted as one delay unit,
 * or from animation frames that carry their own units. Its duration is the total units times the
 * seconds per unit. Cloning an animation hands the same frame objects to the copy, while cloning a
 * frame copies its sprite frame as well. The cache test only covers lookups on an empty singleton
 * and recreating it after it is destroyed.
 */
#include "engine/scene/Animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/AnimationCache.h"
#include "engine/scene/AnimationFrame.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

class AnimationTest : public test::SceneFixture {
protected:
    // A frame with no texture and an 8 × 8 rect; x only shifts the rect so that frames can be told
    // apart.
    static SpriteFrame* frame(float x) {
        return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 8, 8), false, Vec2(), Size(8, 8));
    }
};

TEST_F(AnimationTest, DurationIsDelayUnitsTimesSecondsPerUnit) {
    Vector<SpriteFrame*> spriteFrames;
    for (int i = 0; i < 5; ++i) {
        spriteFrames.pushBack(frame(static_cast<float>(i)));
    }
    // Each sprite frame counts as one delay unit: 5 × 0.1 s = 0.5 s, with one loop by default.
    Animation* fromSpriteFrames = Animation::createWithSpriteFrames(spriteFrames, 0.1f);
    EXPECT_FLOAT_EQ(fromSpriteFrames->getTotalDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(fromSpriteFrames->getDuration(), 0.5f);
    EXPECT_EQ(fromSpriteFrames->getLoops(), 1u);
    ASSERT_EQ(fromSpriteFrames->getFrames().size(), 5u);
    EXPECT_EQ(fromSpriteFrames->getFrames().at(3)->getSpriteFrame(), spriteFrames.at(3));
    EXPECT_TRUE(fromSpriteFrames->getFrames().at(3)->getUserInfo().empty());

    Vector<AnimationFrame*> frames;
    for (int units = 1; units <= 3; ++units) {
        frames.pushBack(AnimationFrame::create(frame(0), static_cast<float>(units), ValueMap()));
    }
    // Units 1 + 2 + 3 = 6, so 6 × 0.05 s = 0.3 s; the four loops do not enter the duration.
    Animation* fromFrames = Animation::create(frames, 0.05f, 4);
    EXPECT_FLOAT_EQ(fromFrames->getTotalDelayUnits(), 6.0f);
    EXPECT_FLOAT_EQ(fromFrames->getDuration(), 0.3f);
    EXPECT_EQ(fromFrames->getLoops(), 4u);
    // Computed on each call.
    fromFrames->setDelayPerUnit(0.5f);
    EXPECT_FLOAT_EQ(fromFrames->getDuration(), 3.0f);
}

TEST_F(AnimationTest, CloneSharesTheFramesButNotTheTiming) {
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(frame(0), 1, ValueMap()));
    frames.pushBack(AnimationFrame::create(frame(8), 2, ValueMap()));
    Animation* animation = Animation::create(frames, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    const unsigned int held = frames.at(0)->getReferenceCount();

    Animation* copy = animation->clone();
    ASSERT_NE(copy, animation);
    EXPECT_EQ(copy->getFrames().at(0), frames.at(0));
    EXPECT_EQ(copy->getFrames().at(1), frames.at(1));
    // The copy retains each shared frame once more.
    EXPECT_EQ(frames.at(0)->getReferenceCount(), held + 1);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 2u);
    // The copy has its own timing: 3 units × 1.0 s = 3.0 s, while the original stays at 3 × 0.1 s.
    copy->setDelayPerUnit(1.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
}

TEST_F(AnimationTest, FrameCloneHasItsOwnSpriteFrame) {
    SpriteFrame* spriteFrame = frame(8);
    ValueMap info;
    info["step"] = Value(3);
    AnimationFrame* original = AnimationFrame::create(spriteFrame, 2.5f, info);
    const unsigned int held = spriteFrame->getReferenceCount();
    AnimationFrame* copy = original->clone();
    EXPECT_NE(copy->getSpriteFrame(), spriteFrame);
    // The clone gets a new sprite frame instead of retaining this one, so this one's count is
    // unchanged.
    EXPECT_EQ(spriteFrame->getReferenceCount(), held);
    EXPECT_TRUE(copy->getSpriteFrame()->getRectInPixels().equals(Rect(8, 0, 8, 8)));
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), 2.5f);
    EXPECT_EQ(copy->getUserInfo().at("step").asInt(), 3);

    // Setting the frame it already holds keeps it alive.
    const unsigned int before = spriteFrame->getReferenceCount();
    original->setSpriteFrame(spriteFrame);
    EXPECT_EQ(spriteFrame->getReferenceCount(), before);
}

TEST_F(AnimationTest, AFreshCacheKnowsNoAnimation) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getAnimation("creature"), nullptr);
    EXPECT_EQ(AnimationCache::getInstance(), cache);
    // After destroyInstance, getInstance builds a new cache rather than returning null.
    AnimationCache::destroyInstance();
    EXPECT_NE(AnimationCache::getInstance(), nullptr);
}

}  // namespace
}  // namespace engine
