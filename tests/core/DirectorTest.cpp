#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/DisplayLinkDirector.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/ios/CCDirectorCaller.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "host/app/Clock.h"
#include "host/app/RunLoop.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using test::DirectorFixture;
using test::RecordingGLView;

// Logs its death, so a test can see where in the frame the pool was cleared.
class DiesInLog : public Ref {
public:
    explicit DiesInLog(std::vector<std::string>* log) : _log(log) {}
    ~DiesInLog() override { _log->push_back("clear"); }

private:
    std::vector<std::string>* _log;
};

class DirectorTest : public DirectorFixture {
protected:
    void SetUp() override {
        director = Director::getInstance();
        view = new RecordingGLView(&log);
        director->setGLView(view);
        view->release();
        director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                log.push_back("update");
                steps.push_back(dt);
            },
            this, 0, false);
    }

    // One display refresh on the virtual clock, as the frame driver delivers it.
    void refresh() { host::RunLoop::main().runRefreshes(1); }

    // The Director there is now (a new one after a purge), drawing into a new recording view,
    // without the fixture's per-frame update.
    void useCurrentDirector() {
        director = Director::getInstance();
        director->getScheduler()->unscheduleUpdate(this);
        view = new RecordingGLView(&log);
        director->setGLView(view);
        view->release();
    }

    Director* director = nullptr;
    RecordingGLView* view = nullptr;
    std::vector<std::string> log;
    std::vector<float> steps;
};

TEST_F(DirectorTest, FrameRunsUpdateThenSwapThenPoolClear) {
    director->startAnimation();
    log.clear();
    director->getScheduler()->schedulePerFrame(
        [this](float) { (new DiesInLog(&log))->autorelease(); }, &log, 1, false);
    refresh();
    EXPECT_EQ(log, (std::vector<std::string>{"poll", "update", "swap", "clear"}));
}

TEST_F(DirectorTest, TimeStepIsZeroAfterStartThenOneRefreshEach) {
    director->startAnimation();
    refresh();
    refresh();
    refresh();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0.0f);
    EXPECT_NEAR(steps[1], 1.0f / 60, 1e-6);
    EXPECT_NEAR(steps[2], 1.0f / 60, 1e-6);
}

TEST_F(DirectorTest, ClockGoingBackGivesZeroStep) {
    director->startAnimation();
    director->drawFrame();
    host::Clock::advanceRefreshes(-5);
    director->drawFrame();
    host::Clock::advanceRefreshes(2);
    director->drawFrame();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1], 0.0f);
    EXPECT_NEAR(steps[2], 2.0f / 60, 1e-6);
}

TEST_F(DirectorTest, PauseSlowsFramesAndSkipsUpdatesResumeGivesZeroStep) {
    director->startAnimation();
    refresh();
    director->pause();
    director->pause();  // the second pause must not remember 0.25 s as the interval to restore
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    log.clear();
    host::RunLoop::main().runRefreshes(30);
    // Every 15th refresh draws; the Scheduler does not run.
    EXPECT_EQ(log, (std::vector<std::string>{"poll", "swap", "poll", "swap"}));

    steps.clear();
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    refresh();
    refresh();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 0.0f);
    EXPECT_NEAR(steps[1], 1.0f / 60, 1e-6);
}

TEST_F(DirectorTest, ResumeWithoutPauseChangesNothing) {
    director->startAnimation();
    refresh();
    refresh();
    director->resume();
    refresh();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[2], 1.0f / 60, 1e-6);
}

TEST_F(DirectorTest, PurgeRequestedWhileStoppedIsStillCarriedOut) {
    director->startAnimation();
    director->stopAnimation();
    refresh();
    log.clear();
    director->end();
    refresh();
    // The view was ended (and released); no frame was drawn.
    EXPECT_EQ(log, std::vector<std::string>{"end"});
    EXPECT_NE(Director::getInstance()->getOpenGLView(), view);
}

// A purge asked for from inside a frame (a timer, a per-frame update, a function posted for the
// main thread) waits for the frame to end, as end() does: the frame finishes with everything it
// uses, and the next turn of the main loop purges.
TEST_F(DirectorTest, PurgeInsideAFrameTakesEffectWhenTheFrameIsOver) {
    struct Case {
        const char* name;
        std::function<void(Scheduler*, std::function<void()> purge)> ask;
    };
    const std::vector<Case> cases = {
        {"per-frame update",
         [](Scheduler* scheduler, std::function<void()> purge) {
             static int key;
             scheduler->schedulePerFrame([purge](float) { purge(); }, &key, 5, false);
         }},
        {"posted function", [](Scheduler* scheduler,
                               std::function<void()> purge) { scheduler->runOnMainThread(purge); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCurrentDirector();
        director->startAnimation();
        director->drawFrame();

        Director* const asked = director;
        c.ask(director->getScheduler(), [asked] { asked->purge(); });
        log.clear();
        director->mainLoop();
        // The frame ran to its end with the Director and its view in place.
        EXPECT_EQ(log, (std::vector<std::string>{"poll", "swap"}));
        EXPECT_EQ(Director::getExistingInstance(), asked);
        EXPECT_TRUE(asked->isPurgeRequested());

        log.clear();
        asked->mainLoop();
        EXPECT_EQ(log, std::vector<std::string>{"end"});
        EXPECT_EQ(Director::getExistingInstance(), nullptr);
    }
}

// A reset or a restart asked for from inside a frame (a per-frame update, a function posted for
// the main thread, an action's callback) takes effect at once, as outside a frame: the frame runs
// to its end without its scene, and the animation stays stopped.
TEST_F(DirectorTest, ResetAndRestartInsideAFrameTakeEffectAtOnce) {
    struct Call {
        const char* name;
        std::function<void(Director*)> call;
        bool textureCacheAfter;
    };
    struct Asker {
        const char* name;
        std::function<void(Director*, Node*, const std::function<void()>&)> ask;
    };
    // Of the two asked for in one frame, the later one has the last word.
    const std::vector<Call> calls = {
        {"reset", [](Director* d) { d->reset(); }, false},
        {"restart", [](Director* d) { d->restart(); }, true},
        {"restart, then reset",
         [](Director* d) {
             d->restart();
             d->reset();
         },
         false},
        {"reset, then restart",
         [](Director* d) {
             d->reset();
             d->restart();
         },
         true},
    };
    const std::vector<Asker> askers = {
        {"per-frame update",
         [](Director* d, Node*, const std::function<void()>& call) {
             static int key;
             d->getScheduler()->schedulePerFrame([call](float) { call(); }, &key, 5, false);
         }},
        {"posted function",
         [](Director* d, Node*, const std::function<void()>& call) {
             d->getScheduler()->runOnMainThread(call);
         }},
        {"action callback",
         [](Director*, Node* node, const std::function<void()>& call) {
             node->runAction(CallFunc::create(call));
         }},
    };
    for (const Call& c : calls) {
        for (const Asker& asker : askers) {
            SCOPED_TRACE(std::string(c.name) + " from a " + asker.name);
            useCurrentDirector();
            const RefPtr<Scene> scene(Scene::create());
            Node* node = Node::create();
            scene->addChild(node);
            director->runFirstScene(scene.get());
            director->mainLoop();
            ASSERT_TRUE(node->isRunning());

            Director* const asked = director;
            asker.ask(director, node, [asked, call = c.call] { call(asked); });
            log.clear();
            director->mainLoop();
            // The frame ran to its end, and the scene was let go in it.
            EXPECT_EQ(log, (std::vector<std::string>{"poll", "swap"}));
            EXPECT_EQ(director->getRunningScene(), nullptr);
            EXPECT_FALSE(scene->isRunning());
            EXPECT_FALSE(node->isRunning());
            EXPECT_EQ(director->getTextureCache() != nullptr, c.textureCacheAfter);
            EXPECT_FALSE(director->isPurgeRequested());

            log.clear();
            director->mainLoop();
            // The animation stays stopped: the next turn draws nothing.
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(director->getRunningScene(), nullptr);

            director->end();
            director->mainLoop();
        }
    }
}

// A node whose draw queues a command of its own for the frame's render; its render and its end
// go into the log.
class QueuesItsOwnCommand : public Node {
public:
    static QueuesItsOwnCommand* create(std::vector<std::string>* log) {
        auto* node = new QueuesItsOwnCommand(log);
        node->init();
        node->autorelease();
        return node;
    }
    ~QueuesItsOwnCommand() override { _log->push_back("gone"); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] { _log->push_back("render"); };
        renderer->addCommand(&_command);
    }

private:
    explicit QueuesItsOwnCommand(std::vector<std::string>* log) : _log(log) {}

    std::vector<std::string>* _log;
    CustomCommand _command{this};
};

// A game that draws its level for the frame (into a picture of it, say) and then starts over
// inside a scoped autorelease pool of its own: the pool closes before the frame renders, and the
// scene the Director let go must still be there for what it queued.
TEST_F(DirectorTest, WhatAResetInsideAFrameLetsGoOutlivesThePoolsTheGameOpens) {
    const std::vector<std::pair<const char*, std::function<void(Director*)>>> calls = {
        {"reset", [](Director* d) { d->reset(); }},
        {"restart", [](Director* d) { d->restart(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        useCurrentDirector();
        Scene* scene = Scene::create();
        scene->addChild(QueuesItsOwnCommand::create(&log));
        director->runFirstScene(scene);
        director->mainLoop();

        static int key;
        Director* const d = director;
        director->getScheduler()->schedulePerFrame(
            [d, scene, start = call](float) {
                d->getScheduler()->unscheduleUpdate(&key);
                const AutoreleasePool pool("the game's");
                scene->visit();
                start(d);
                d->runFirstScene(Scene::create());
            },
            &key, 5, false);
        log.clear();
        director->mainLoop();
        // The scene the update drew is rendered, then goes with the frame.
        EXPECT_EQ(log, (std::vector<std::string>{"poll", "render", "swap", "gone"}));

        director->end();
        director->mainLoop();
    }
}

// Taken out without cleanup, a node keeps its actions while the Director runs; when the
// Director goes, its action manager and its scheduler let go of all they hold, and the node goes
// with them, though it holds both.
TEST_F(DirectorTest, NodesTheDirectorsMachineryHoldsGoWithTheDirector) {
    struct Case {
        const char* name;
        std::function<void(Director*, Node*)> hold;
    };
    const std::vector<Case> cases = {
        {"running actions",
         [](Director*, Node* node) { node->runAction(DelayTime::create(100.0f)); }},
        {"a posted function that has not run",
         [](Director* d, Node* node) {
             d->getScheduler()->runOnMainThread([held = RefPtr<Node>(node)] {});
         }},
        // The update that holds the node goes first; the node's end then unschedules its own
        // update, the next in the list.
        {"a per-frame update, before the node's own",
         [](Director* d, Node* node) {
             static int key;
             d->getScheduler()->schedulePerFrame([held = RefPtr<Node>(node)](float) {}, &key, 0,
                                                 false);
             node->scheduleUpdate();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCurrentDirector();
        std::vector<std::string> gone;
        {
            const RefPtr<Node> parent(Node::create());
            const auto node = RefPtr<Node>::adopt(new test::Logged<Node>(&gone, "node"));
            parent->addChild(node.get());
            parent->onEnter();
            c.hold(director, node.get());
            node->removeFromParentAndCleanup(false);
            parent->onExit();
            parent->cleanup();
        }
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Kept while the Director runs.
        EXPECT_TRUE(gone.empty());

        director->end();
        director->mainLoop();
        EXPECT_EQ(Director::getExistingInstance(), nullptr);
        EXPECT_EQ(gone, std::vector<std::string>{"node"});
    }
}

TEST_F(DirectorTest, StartUpSequenceKeepsExactlyOneDisplayLink) {
    host::RunLoop& runLoop = host::RunLoop::main();
    std::vector<std::size_t> counts;
    application.launch = [&] {
        director->setAnimationInterval(1.0 / 60);
        counts.push_back(runLoop.getDisplayLinkCount());
        director->startAnimation();
        counts.push_back(runLoop.getDisplayLinkCount());
        return true;
    };
    application.run();
    counts.push_back(runLoop.getDisplayLinkCount());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1}));
    log.clear();
    host::RunLoop::main().runRefreshes(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "swap"), 3);
}

TEST_F(DirectorTest, FailedLaunchStartsNoFrameDriverAndAnswersOne) {
    application.launch = [] { return false; };
    EXPECT_EQ(application.run(), 1);
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 0u);
    application.launch = [] { return true; };
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 1u);
}

TEST(CCDirectorCallerTest, IntervalIsTruncatedRefreshCountClampedToOne) {
    struct Case {
        double seconds;
        int interval;
    } cases[] = {
        {1.0 / 60, 1},
        {1.0 / 30, 2},
        {0.25, 15},
        {0.1, 6},
        {1.0 / 120, 1},
        {0.0, 2},
        {-1.0, 2},
        {std::numeric_limits<double>::quiet_NaN(), 2},
        {std::numeric_limits<double>::infinity(), 2},
    };
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    for (const Case& c : cases) {
        // Invalid intervals keep the previous one, which is 2 here.
        caller->setAnimationInterval(1.0 / 30);
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.interval) << "seconds " << c.seconds;
        EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 1u);
    }
    CCDirectorCaller::destroy();
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 0u);
}

TEST_F(DirectorTest, ProjectionsOnA640By960Window) {
    ASSERT_EQ(director->getWinSize().width, 640);
    director->setProjection(Director::Projection::_2D);
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 640, 0, 960, -1024, 1024, &ortho);
    const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projection.m[i], ortho.m[i]) << i;
    }

    director->setProjection(Director::Projection::_3D);
    float zeye = 960 / 1.1566f;
    EXPECT_FLOAT_EQ(director->getZEye(), zeye);
    // The eye sits at z-eye above the window's centre: the centre maps to clip (0, 0).
    Mat4 clip;
    director->glToClipTransform(&clip);
    Vec4 centre(320, 480, 0, 1);
    Vec4 out;
    clip.transformVector(centre, &out);
    EXPECT_NEAR(out.x / out.w, 0, 1e-5);
    EXPECT_NEAR(out.y / out.w, 0, 1e-5);
    // The far plane is z-eye + 480 away from the eye.
    Vec4 farPoint(320, 480, -480, 1);
    clip.transformVector(farPoint, &out);
    EXPECT_NEAR(out.z / out.w, 1.0f, 1e-4);
}

TEST_F(DirectorTest, ConvertToGLFlipsYAndConvertToUIUndoesIt) {
    // The perspective inverse loses some precision in single floats; half a unit at the edges.
    for (auto [projection, tolerance] :
         {std::pair{Director::Projection::_2D, 0.01}, std::pair{Director::Projection::_3D, 1.0}}) {
        director->setProjection(projection);
        struct Case {
            Vec2 ui;
            Vec2 gl;
        } cases[] = {{{0, 0}, {0, 960}},
                     {{320, 480}, {320, 480}},
                     {{640, 960}, {640, 0}},
                     {{100, 200}, {100, 760}}};
        for (const Case& c : cases) {
            Vec2 gl = director->convertToGL(c.ui);
            EXPECT_NEAR(gl.x, c.gl.x, tolerance) << c.ui.x << "," << c.ui.y;
            EXPECT_NEAR(gl.y, c.gl.y, tolerance) << c.ui.x << "," << c.ui.y;
            Vec2 ui = director->convertToUI(gl);
            EXPECT_NEAR(ui.x, c.ui.x, tolerance);
            EXPECT_NEAR(ui.y, c.ui.y, tolerance);
        }
    }
}

TEST_F(DirectorTest, MatrixStacksPushCopyAndIgnoreUnknownIds) {
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_FLOAT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[12], 1);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_FLOAT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[12], 1);

    // Popping the bottom matrix keeps it: the stacks are never empty.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_FLOAT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[12], 1);

    auto unknown = static_cast<MATRIX_STACK_TYPE>(7);
    director->pushMatrix(unknown);
    director->loadIdentityMatrix(unknown);
    // Reads of an unknown id fall back to the model-view stack, which is untouched.
    EXPECT_FLOAT_EQ(director->getMatrix(unknown).m[12], 1);
}

// Matrices a frame pushes and does not pop (a game's mistake, or a throw out of a visit) are
// popped at its end, and the screen's projection is put back, with one log line: the next frame
// finds the stacks as a frame leaves them.
TEST_F(DirectorTest, MatricesAFrameLeavesPushedAreClosedAtItsEnd) {
    director->setProjection(Director::Projection::_2D);
    const Mat4 screen = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    int leftPushed = 1;
    director->getScheduler()->schedulePerFrame(
        [this, &leftPushed](float) {
            for (int i = 0; i < leftPushed; ++i) {
                director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
                director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
                director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            }
        },
        &leftPushed, 1, false);
    director->startAnimation();
    for (int pushes : {1, 3, 0}) {
        SCOPED_TRACE(pushes);
        leftPushed = pushes;
        testing::internal::CaptureStdout();
        refresh();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Director: the frame left pushed matrices open") != std::string::npos,
                  pushes > 0)
            << out;
        // At the bottom, a pop changes nothing.
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(projection.m[i], screen.m[i]) << i;
        }
    }
}

}  // namespace
}  // namespace engine
