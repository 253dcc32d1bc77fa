#include "engine/actions/Animate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationFrame.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "host/app/RunLoop.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// Five stripes of 8 × 8 pixels: the four frames of the animations, then the sprite's own frame.
const Color4B kStripes[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                            Color4B(0, 0, 255, 255), Color4B(255, 255, 255, 255),
                            Color4B(128, 128, 128, 255)};
constexpr int kStripeCount = 5;
constexpr int kOriginal = 4;

Texture2D* stripedTexture() {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 8; ++y) {
        for (const Color4B& colour : kStripes) {
            for (int x = 0; x < 8; ++x) {
                pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
            }
        }
    }
    return test::textureFromPixels(pixels, 8 * kStripeCount, 8, true);
}

// A sprite showing its own stripe, and animations over the first four stripes.
class AnimateTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        manager = Director::getInstance()->getActionManager();
        Texture2D* texture = stripedTexture();
        for (int i = 0; i < kStripeCount; ++i) {
            frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(8.0f * i, 0, 8, 8), false,
                                                           Vec2(), Size(8, 8)));
        }
        sprite = Sprite::createWithSpriteFrame(frames.at(kOriginal));
        sprite->retain();
    }

    void TearDown() override {
        sprite->stopAllActions();
        sprite->release();
        frames.clear();
        RendererFixture::TearDown();
    }

    // Frames of the given delay units over the stripes in order; with user info {"index": i}
    // when asked.
    Animation* animation(const std::vector<float>& units, unsigned int loops = 1,
                         bool withInfo = false) {
        Vector<AnimationFrame*> animationFrames;
        for (std::size_t i = 0; i < units.size(); ++i) {
            ValueMap info;
            if (withInfo) {
                info["index"] = Value(static_cast<int>(i));
            }
            animationFrames.pushBack(AnimationFrame::create(frames.at(i), units[i], info));
        }
        return Animation::create(animationFrames, 0.1f, loops);
    }

    // The stripe the sprite shows; -1 for none of them.
    int shown() const {
        for (int i = 0; i < kStripeCount; ++i) {
            if (sprite->isFrameDisplayed(frames.at(static_cast<std::size_t>(i)))) {
                return i;
            }
        }
        return -1;
    }

    // Steps the manager by each dt and answers the stripe shown after each step.
    std::vector<int> play(std::initializer_list<float> dts) {
        std::vector<int> seen;
        for (float dt : dts) {
            manager->update(dt);
            seen.push_back(shown());
        }
        return seen;
    }

    // Records the "index" of every frame-displayed event, one list per update.
    void listen() {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setDispatchEnabled(true);
        dispatcher->addCustomListener(
            "CCAnimationFrameDisplayedNotification", [this](EventCustom* event) {
                auto* info = static_cast<Animate::DisplayedEventInfo*>(event->getUserData());
                events.push_back(info->userInfo->at("index").asInt());
                eventTargets.push_back(info->target);
                eventObjects.push_back(event);
            });
    }

    std::vector<int> takeEvents() {
        std::vector<int> taken;
        taken.swap(events);
        return taken;
    }

    ActionManager* manager = nullptr;
    Vector<SpriteFrame*> frames;
    Sprite* sprite = nullptr;
    std::vector<int> events;
    std::vector<Node*> eventTargets;
    std::vector<EventCustom*> eventObjects;
};

TEST_F(AnimateTest, EachFrameShowsBetweenItsSplitTimes) {
    const struct {
        std::vector<float> units;
        std::vector<int> shown;
    } cases[] = {
        // Splits 0, 0.25, 0.5, 0.75 of 0.4 s; steps of 0.07 s land between them.
        {{1, 1, 1, 1}, {0, 0, 1, 2, 2, 3, 3}},
        // Splits 0, 0.25, 0.75.
        {{1, 2, 1}, {0, 0, 1, 1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        Animate* animate = Animate::create(animation(c.units));
        EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
        manager->addAction(animate, sprite, false);
        EXPECT_EQ(play({0, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f}), c.shown);
        EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, sprite), nullptr);
    }
}

TEST_F(AnimateTest, ALongStepShowsSeveralFramesAndSendsOneEventForEach) {
    listen();
    manager->addAction(Animate::create(animation({1, 1, 1, 1}, 1, true)), sprite, false);
    EXPECT_EQ(play({0}), std::vector<int>{0});
    EXPECT_EQ(takeEvents(), std::vector<int>{0});
    EXPECT_EQ(play({0.35f}), std::vector<int>{3});
    EXPECT_EQ(takeEvents(), (std::vector<int>{1, 2, 3}));
    // Each event names the sprite; the one event object serves every frame.
    for (std::size_t i = 0; i < eventTargets.size(); ++i) {
        EXPECT_EQ(eventTargets[i], sprite);
        EXPECT_EQ(eventObjects[i], eventObjects[0]);
    }

    // Frames without user info send nothing.
    manager->addAction(Animate::create(animation({1, 1, 1, 1})), sprite, false);
    play({0, 0.35f, 0.1f});
    EXPECT_TRUE(events.empty());
}

TEST_F(AnimateTest, LoopsRestartTheFramesAndTheEndIsTheLastFrame) {
    listen();
    Animate* animate = Animate::create(animation({1, 1, 1, 1}, 3, true));
    EXPECT_FLOAT_EQ(animate->getDuration(), 1.2f);
    manager->addAction(animate, sprite, false);
    play({0});
    EXPECT_EQ(takeEvents(), std::vector<int>{0});
    // 0.65 loops: frames 1 and 2.
    play({0.26f});
    EXPECT_EQ(takeEvents(), (std::vector<int>{1, 2}));
    // 1.2 loops: the second loop begins and shows its first frame.
    EXPECT_EQ(play({0.22f}), std::vector<int>{0});
    EXPECT_EQ(takeEvents(), std::vector<int>{0});
    // The end is not wrapped back to the start of a loop.
    EXPECT_EQ(play({1.0f}), std::vector<int>{3});
    EXPECT_EQ(takeEvents(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, sprite), nullptr);
}

TEST_F(AnimateTest, TheOriginalFrameComesBackAtStopOnly) {
    Animation* restoring = animation({1, 1, 1, 1});
    restoring->setRestoreOriginalFrame(true);

    // Removed in mid-run: no stop, so the frame shown stays.
    manager->addAction(Animate::create(restoring), sprite, false);
    EXPECT_EQ(play({0, 0.2f}), (std::vector<int>{0, 2}));
    sprite->stopAllActions();
    EXPECT_EQ(shown(), 2);

    // Run to its end: stopped, so the frame it started from is back.
    sprite->setSpriteFrame(frames.at(kOriginal));
    manager->addAction(Animate::create(restoring), sprite, false);
    EXPECT_EQ(play({0, 0.2f, 0.3f}), (std::vector<int>{0, 2, kOriginal}));

    // Without the flag it ends on its last frame.
    manager->addAction(Animate::create(animation({1, 1, 1, 1})), sprite, false);
    EXPECT_EQ(play({0, 0.5f}), (std::vector<int>{0, 3}));
}

TEST_F(AnimateTest, TheReverseShowsTheFramesBackwardsWithTheirOwnTimes) {
    Animate* forward = Animate::create(animation({1, 1, 2}));
    manager->addAction(forward->reverse(), sprite, false);
    // Reversed units 2, 1, 1: splits 0, 0.5, 0.75.
    EXPECT_EQ(play({0, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f}),
              (std::vector<int>{2, 2, 2, 1, 1, 0, 0}));
    manager->addAction(forward->clone(), sprite, false);
    EXPECT_EQ(play({0, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f}),
              (std::vector<int>{0, 0, 1, 2, 2, 2, 2}));
}

TEST_F(AnimateTest, OneAnimateInTwoOverlappingSequencesEndsOnTheLastFrame) {
    for (unsigned int loops : {1u, 2u}) {
        Animate* eat = Animate::create(animation({1, 1, 1, 1}, loops));
        eat->retain();
        // Frames of 0.04 s: the first run's animate (after its 0.1-s delay) ends in frame
        // `last`; the second run starts it again one frame before and plays on after the first
        // run's stop, into a new loop when there are two.
        const int last = loops == 1 ? 13 : 23;
        manager->addAction(Sequence::create(DelayTime::create(0.1f), eat, nullptr), sprite, false);
        manager->update(0);
        for (int frame = 1; frame <= last - 5; ++frame) {
            manager->update(0.04f);
        }
        manager->addAction(Sequence::create(DelayTime::create(0.1f), eat, nullptr), sprite, false);
        for (int frame = last - 4; frame <= last - 1; ++frame) {
            manager->update(0.04f);
        }
        EXPECT_EQ(eat->getTarget(), sprite);
        manager->update(0.04f);
        EXPECT_EQ(eat->getTarget(), nullptr);
        EXPECT_EQ(shown(), 3);
        for (int frame = last + 1; frame <= 60; ++frame) {
            manager->update(0.04f);
        }
        EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, sprite), nullptr) << loops;
        EXPECT_EQ(shown(), 3) << loops << " loops";
        eat->release();
    }
}

TEST_F(AnimateTest, OddAnimationsAndNodesGiveOddPicturesButNoFault) {
    EXPECT_EQ(Animate::create(nullptr), nullptr);

    // No frames; frames of no length; no loops.
    Animation* odd[] = {animation({}), animation({0, 0, 0}), animation({1, 1}, 0)};
    for (Animation* oddAnimation : odd) {
        Animate* animate = Animate::create(oddAnimation);
        ASSERT_NE(animate, nullptr);
        manager->addAction(animate, sprite, false);
        play({0, 0.1f, 0.1f});
        manager->addAction(animate->reverse(), sprite, false);
        play({0, 0.1f, 0.1f});
    }

    // A node that is not a sprite: the animation runs its time and shows nothing.
    Node* plain = Node::create();
    manager->addAction(Animate::create(animation({1, 1, 1, 1})), plain, false);
    manager->update(0);
    manager->update(0.5f);
    EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, plain), nullptr);
}

// The real frame loop drawing the animated sprite into a 64 × 64 view.
using AnimatePictureTest = test::FrameLoopFixture;

TEST_F(AnimatePictureTest, TheFrameShownIsTheOneWhoseTurnHasCome) {
    Texture2D* texture = stripedTexture();
    Vector<SpriteFrame*> stripes;
    for (int i = 0; i < kStripeCount; ++i) {
        stripes.pushBack(SpriteFrame::createWithTexture(texture, Rect(8.0f * i, 0, 8, 8), false,
                                                        Vec2(), Size(8, 8)));
    }
    Scene* scene = Scene::create();
    Sprite* creature = Sprite::createWithSpriteFrame(stripes.at(kOriginal));
    creature->setPosition(32, 32);
    creature->setScale(4);
    scene->addChild(creature);
    director->runFirstScene(scene);
    frame();
    frame();

    // The stripe whose colour the middle of the view shows; -1 for none.
    auto stripeShown = [this]() {
        const host::PixelImage image = GLTestContext::readViewPixels(view);
        const std::uint8_t* p = image.pixel(32, image.height - 1 - 32);
        for (int i = 0; i < kStripeCount; ++i) {
            if (std::abs(p[0] - kStripes[i].r) <= 2 && std::abs(p[1] - kStripes[i].g) <= 2 &&
                std::abs(p[2] - kStripes[i].b) <= 2) {
                return i;
            }
        }
        return -1;
    };
    EXPECT_EQ(stripeShown(), kOriginal);

    Vector<AnimationFrame*> animationFrames;
    for (int i = 0; i < 4; ++i) {
        animationFrames.pushBack(AnimationFrame::create(stripes.at(i), 1, ValueMap()));
    }
    creature->runAction(Animate::create(Animation::create(animationFrames, 0.1f, 1)));

    // Refresh n (from 1) is 1/60 s after the one before; a frame lasts six refreshes. Each
    // look falls in the middle of a frame's time.
    std::vector<int> seen;
    int refreshes = 0;
    for (int at : {1, 4, 10, 16, 22, 40}) {
        while (refreshes < at) {
            frame();
            ++refreshes;
        }
        seen.push_back(stripeShown());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2, 3, 3}));
}

}  // namespace
}  // namespace engine
