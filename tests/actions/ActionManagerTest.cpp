#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Node.h"
#include "host/app/RunLoop.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// A timed action that logs "name t" on every update and "stop name" when stopped, and runs
// one-shot hooks from inside its update and its stop (so from inside the manager's step), and a
// hook as it ends.
class ScriptedAction : public ActionInterval {
public:
    ScriptedAction(std::string name, Log* log, float duration = 1.0f, bool* destroyed = nullptr)
        : _name(std::move(name)), _log(log), _destroyed(destroyed) {
        initWithDuration(duration);
    }
    ~ScriptedAction() override {
        if (_destroyed != nullptr) {
            *_destroyed = true;
        }
        if (onEnd) {
            onEnd();
        }
    }

    ScriptedAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

    void update(float t) override {
        std::ostringstream entry;
        entry << _name << ' ' << t;
        _log->push_back(entry.str());
        runOnce(&onUpdate);
    }
    void stop() override {
        _log->push_back("stop " + _name);
        ActionInterval::stop();
        runOnce(&onStop);
    }
    void startWithTarget(Node* target) override {
        runOnce(&onStart);
        ActionInterval::startWithTarget(target);
    }

    std::function<void()> onUpdate;
    std::function<void()> onStop;
    std::function<void()> onStart;
    std::function<void()> onEnd;

private:
    static void runOnce(std::function<void()>* slot) {
        std::function<void()> hook = std::move(*slot);
        *slot = nullptr;
        if (hook) {
            hook();
        }
    }

    std::string _name;
    Log* _log;
    bool* _destroyed;
};

// A node that reports its death, runs a hook as it ends and logs its per-frame update.
class ProbeNode : public Node {
public:
    explicit ProbeNode(bool* destroyed = nullptr, Log* log = nullptr)
        : _destroyed(destroyed), _log(log) {}
    ~ProbeNode() override {
        if (_destroyed != nullptr) {
            *_destroyed = true;
        }
        if (onEnd) {
            onEnd();
        }
    }
    void update(float delta) override {
        if (_log != nullptr) {
            _log->push_back("node update");
        }
    }

    std::function<void()> onEnd;

private:
    bool* _destroyed;
    Log* _log;
};

class ActionManagerTest : public test::DirectorFixture {
protected:
    void SetUp() override { manager = Director::getInstance()->getActionManager(); }

    ActionManager* manager = nullptr;
    Log log;
};

// A node (in a parent) with the actions a, b and c (each 1 s, held only by the manager) and a
// spare action d; a case wires hooks into them and the test steps the manager twice by 0.5 s.
struct Stage {
    Stage(ActionManager* manager, Log* log)
        : manager(manager),
          parent(new ProbeNode()),
          node(new ProbeNode(&nodeDestroyed)),
          a(new ScriptedAction("a", log, 1.0f, &aDestroyed)),
          b(new ScriptedAction("b", log, 1.0f, &bDestroyed)),
          c(new ScriptedAction("c", log, 1.0f, &cDestroyed)),
          d(new ScriptedAction("d", log, 1.0f, &dDestroyed)) {
        parent->addChild(node);
        node->release();
    }

    void runAll() {
        for (ScriptedAction* action : {a, b, c}) {
            manager->addAction(action, node, false);
            action->release();
        }
    }

    // Lets go of whatever is left: every object dies, none twice (ASan).
    void end() {
        if (!nodeDestroyed) {
            node->stopAllActions();
        }
        parent->stopAllActions();
        d->release();
        parent->release();
        EXPECT_TRUE(aDestroyed && bDestroyed && cDestroyed && dDestroyed);
        EXPECT_TRUE(nodeDestroyed);
    }

    ActionManager* manager;
    bool nodeDestroyed = false;
    bool aDestroyed = false, bDestroyed = false, cDestroyed = false, dDestroyed = false;
    ProbeNode* parent;
    ProbeNode* node;
    ScriptedAction* a;
    ScriptedAction* b;
    ScriptedAction* c;
    ScriptedAction* d;
};

struct SalvageCase {
    const char* name;
    std::function<void(Stage&)> arrange;
    Log firstUpdate;
    Log secondUpdate;
};

void PrintTo(const SalvageCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionManagerSalvage : public ActionManagerTest,
                             public ::testing::WithParamInterface<SalvageCase> {};

TEST_P(ActionManagerSalvage, RemovalDuringAStepKeepsEveryObjectAliveUntilItIsDone) {
    const SalvageCase& c = GetParam();
    Stage stage(manager, &log);
    stage.runAll();
    c.arrange(stage);

    manager->update(0.5f);
    EXPECT_EQ(log, c.firstUpdate);
    log.clear();
    manager->update(0.5f);
    EXPECT_EQ(log, c.secondUpdate);

    stage.end();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionManagerSalvage,
    ::testing::Values(
        SalvageCase{"ActionRemovesItsNodeWithCleanup",
                    [](Stage& s) {
                        s.a->onUpdate = [&s] {
                            s.node->removeFromParentAndCleanup(true);
                            // The manager still holds the node and the running action.
                            EXPECT_FALSE(s.nodeDestroyed);
                            EXPECT_FALSE(s.aDestroyed);
                            EXPECT_TRUE(s.bDestroyed);
                        };
                        // The record and its node go at the end of the node's loop.
                        // A later node's action already sees the node gone.
                        s.d->onUpdate = [&s] { EXPECT_TRUE(s.nodeDestroyed); };
                        s.manager->addAction(s.d, s.parent, false);
                    },
                    {"a 0", "d 0"},
                    {"d 0.5"}},
        SalvageCase{"ActionRemovesItself",
                    [](Stage& s) { s.a->onUpdate = [&s] { s.manager->removeAction(s.a); }; },
                    {"a 0", "b 0", "c 0"},
                    {"b 0.5", "c 0.5"}},
        SalvageCase{"ActionRemovesALaterOne",
                    [](Stage& s) { s.a->onUpdate = [&s] { s.manager->removeAction(s.b); }; },
                    {"a 0", "c 0"},
                    {"a 0.5", "c 0.5"}},
        SalvageCase{"ActionRemovesAnEarlierOne",
                    [](Stage& s) { s.b->onUpdate = [&s] { s.manager->removeAction(s.a); }; },
                    {"a 0", "b 0", "c 0"},
                    {"b 0.5", "c 0.5"}},
        SalvageCase{"ActionStopsAllThenRunsANewOne",
                    [](Stage& s) {
                        s.a->onUpdate = [&s] {
                            s.node->stopAllActions();
                            s.node->runAction(s.d);
                        };
                    },
                    // The new one started at once but is stepped first in the next update.
                    {"a 0"},
                    {"d 0"}},
        SalvageCase{"FinishedActionIsStoppedAndReleasedInTheSameUpdate",
                    [](Stage& s) { s.a->setDuration(0.5f); },
                    {"a 0", "b 0", "c 0"},
                    {"a 1", "stop a", "b 0.5", "c 0.5"}},
        // A finished action is stopped while it is still the one being stepped: what its stop
        // removes is kept alive as during its step, and then released.
        SalvageCase{"FinishedActionStopsAllActionsOfItsNodeInItsStop",
                    [](Stage& s) {
                        s.a->setDuration(0.5f);
                        s.a->onStop = [&s] { s.node->stopAllActions(); };
                    },
                    {"a 0", "b 0", "c 0"},
                    {"a 1", "stop a"}},
        SalvageCase{"FinishedActionRemovesItsNodeInItsStop",
                    [](Stage& s) {
                        s.a->setDuration(0.5f);
                        s.a->onStop = [&s] { s.node->removeFromParentAndCleanup(true); };
                    },
                    {"a 0", "b 0", "c 0"},
                    {"a 1", "stop a"}},
        SalvageCase{"FinishedActionRemovesItselfInItsStop",
                    [](Stage& s) {
                        s.a->setDuration(0.5f);
                        s.a->onStop = [&s] { s.manager->removeAction(s.a); };
                    },
                    {"a 0", "b 0", "c 0"},
                    {"a 1", "stop a", "b 0.5", "c 0.5"}},
        // The stopped action leaves the node it finished on, whatever node it runs on next: the
        // parent, whose new record is stepped after the node's in the same update.
        SalvageCase{"FinishedActionRunsItselfOnAnotherNodeInItsStop",
                    [](Stage& s) {
                        s.a->setDuration(0.5f);
                        s.a->onStop = [&s] { s.manager->addAction(s.a, s.parent, false); };
                    },
                    {"a 0", "b 0", "c 0"},
                    {"a 1", "stop a", "b 0.5", "c 0.5", "a 0"}}),
    [](const ::testing::TestParamInfo<SalvageCase>& info) { return info.param.name; });

// An action started on a node may end the node from inside its start; the start goes on with its
// node held, and the node goes once the start has returned.
TEST_F(ActionManagerTest, ANodeEndedByAnActionsStartLivesUntilTheStartReturns) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> arrange;
        std::function<void(Stage&)> start;
    };
    const Case cases[] = {
        {"the start stops every action of a node that only its actions keep",
         [](Stage& s) { s.node->removeFromParentAndCleanup(false); },
         [](Stage& s) { s.node->stopAllActions(); }},
        {"the start takes its node out with cleanup", nullptr,
         [](Stage& s) { s.node->removeFromParentAndCleanup(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(manager, &log);
        stage.runAll();
        if (c.arrange) {
            c.arrange(stage);
        }
        bool heldThrough = false;
        stage.d->onStart = [&] {
            c.start(stage);
            heldThrough = !stage.nodeDestroyed;
        };
        manager->addAction(stage.d, stage.node, false);
        EXPECT_TRUE(heldThrough);
        EXPECT_TRUE(stage.nodeDestroyed);

        manager->update(0.5f);
        EXPECT_TRUE(log.empty());
        stage.end();
    }
}

struct ThrowCase {
    const char* name;
    std::function<void(Stage&)> arrange;
    // Runs outside any update once the throw has ended one.
    std::function<void(Stage&)> after;
    Log firstUpdate;
    Log secondUpdate;
};

void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionManagerThrow : public ActionManagerTest,
                           public ::testing::WithParamInterface<ThrowCase> {};

// An action whose step or stop throws ends the update, and the manager then holds what it held
// before: the action it salvaged, the record it was stepping and a record emptied meanwhile (with
// its node) are let go of as at the end of an update.
TEST_P(ActionManagerThrow, AThrowLetsGoOfWhatTheUpdateTookOn) {
    const ThrowCase& c = GetParam();
    Stage stage(manager, &log);
    stage.runAll();
    c.arrange(stage);

    int throws = 0;
    for (const Log* expected : {&c.firstUpdate, &c.secondUpdate}) {
        try {
            manager->update(0.5f);
        } catch (const std::runtime_error&) {
            ++throws;
            if (c.after) {
                c.after(stage);
            }
        }
        EXPECT_EQ(log, *expected);
        log.clear();
    }
    EXPECT_EQ(throws, 1);
    stage.end();
}

[[noreturn]] void fail() {
    throw std::runtime_error("action failed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionManagerThrow,
    ::testing::Values(
        // A later removal, outside any update, deletes the record and lets the action go.
        ThrowCase{"StepThrows",
                  [](Stage& s) { s.a->onUpdate = [] { fail(); }; },
                  [](Stage& s) { s.node->stopAllActions(); },
                  {"a 0"},
                  {}},
        ThrowCase{"StepRemovesItselfThenThrows",
                  [](Stage& s) {
                      s.a->onUpdate = [&s] {
                          s.manager->removeAction(s.a);
                          fail();
                      };
                  },
                  [](Stage& s) { EXPECT_TRUE(s.aDestroyed); },
                  {"a 0"},
                  {"b 0", "c 0"}},
        ThrowCase{"StepTakesItsNodeOutWithCleanupThenThrows",
                  [](Stage& s) {
                      s.a->onUpdate = [&s] {
                          s.node->removeFromParentAndCleanup(true);
                          fail();
                      };
                  },
                  [](Stage& s) { EXPECT_TRUE(s.nodeDestroyed && s.aDestroyed); },
                  {"a 0"},
                  {}},
        ThrowCase{"StopRemovesItselfThenThrows",
                  [](Stage& s) {
                      s.a->setDuration(0.5f);
                      s.a->onStop = [&s] {
                          s.manager->removeAction(s.a);
                          fail();
                      };
                  },
                  [](Stage& s) { EXPECT_TRUE(s.aDestroyed); },
                  {"a 0", "b 0", "c 0"},
                  {"a 1", "stop a"}},
        ThrowCase{"StopStopsAllActionsOfItsNodeThenThrows",
                  [](Stage& s) {
                      s.a->setDuration(0.5f);
                      s.a->onStop = [&s] {
                          s.node->stopAllActions();
                          fail();
                      };
                  },
                  [](Stage& s) {
                      EXPECT_TRUE(s.aDestroyed && s.bDestroyed && s.cDestroyed);
                      // The emptied record went with the throw, and with it the manager's hold.
                      EXPECT_EQ(s.node->getReferenceCount(), 1u);
                  },
                  {"a 0", "b 0", "c 0"},
                  {"a 1", "stop a"}}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return info.param.name; });

// Three nodes, 0, 1 and 2, that got their actions in that order: node i has the actions "ia" and
// "ib" (1 s each), and a spare action "x" waits. The manager's records alone hold the nodes and
// their actions, so a node whose actions all go ends.
struct Ensemble {
    Ensemble(ActionManager* manager, Log* log)
        : manager(manager), spare(new ScriptedAction("x", log, 1.0f, &spareEnded)) {
        for (int i = 0; i < 3; ++i) {
            nodes[i] = new ProbeNode(&nodeEnded[i]);
            for (int j = 0; j < 2; ++j) {
                const std::string name = std::to_string(i) + "ab"[j];
                actions[i][j] = new ScriptedAction(name, log, 1.0f, &actionEnded[i][j]);
                manager->addAction(actions[i][j], nodes[i], false);
                actions[i][j]->release();
            }
            nodes[i]->release();
        }
    }

    // Stops the actions of a node that has not ended.
    void stopAll(int node) {
        if (!nodeEnded[node]) {
            manager->removeAllActionsFromTarget(nodes[node]);
        }
    }

    // Lets go of whatever is left: every object ends, none twice (ASan).
    void end() {
        for (int i = 0; i < 3; ++i) {
            stopAll(i);
        }
        spare->release();
        EXPECT_TRUE(spareEnded);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(nodeEnded[i] && actionEnded[i][0] && actionEnded[i][1]) << "node " << i;
        }
    }

    ActionManager* manager;
    bool nodeEnded[3] = {};
    bool actionEnded[3][2] = {};
    bool spareEnded = false;
    ProbeNode* nodes[3] = {};
    ScriptedAction* actions[3][2] = {};
    ScriptedAction* spare;
};

struct EndingCase {
    const char* name;
    // Hangs hooks on the ensemble's nodes and actions.
    std::function<void(Ensemble&)> arrange;
    // Lets go of something before the update; none when the update itself does.
    std::function<void(Ensemble&)> act;
    // What the update then steps.
    Log steps;
    // Which nodes have ended once it is over.
    std::vector<bool> ended;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionManagerEnding : public ActionManagerTest,
                            public ::testing::WithParamInterface<EndingCase> {};

// What the manager lets go of (a node at the end of its turn, an action it removes) may stop the
// actions of any node, its own among them, as it ends: the manager goes on over what is left, a
// node it still works on ends once it is done with it, and every object ends once.
TEST_P(ActionManagerEnding, WhatAnEndStopsGoesAndTheManagerGoesOnOverTheRest) {
    const EndingCase& c = GetParam();
    Ensemble cast(manager, &log);
    c.arrange(cast);
    if (c.act) {
        c.act(cast);
    }
    manager->update(0.5f);
    EXPECT_EQ(log, c.steps);
    EXPECT_EQ(std::vector<bool>(std::begin(cast.nodeEnded), std::end(cast.nodeEnded)), c.ended);
    cast.end();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionManagerEnding,
    ::testing::Values(
        // Node 0 stops its own actions in its step; its emptied record goes at the end of its
        // turn, and with it node 0.
        EndingCase{"NodeEndedAtTheEndOfItsTurnStopsTheNextNode",
                   [](Ensemble& s) {
                       s.actions[0][0]->onUpdate = [&s] { s.stopAll(0); };
                       s.nodes[0]->onEnd = [&s] { s.stopAll(1); };
                   },
                   nullptr,
                   {"0a 0", "2a 0", "2b 0"},
                   {true, true, false}},
        EndingCase{"NodeEndedAtTheEndOfItsTurnStopsTheNextNodeAndRunsANewActionOnIt",
                   [](Ensemble& s) {
                       s.actions[0][0]->onUpdate = [&s] { s.stopAll(0); };
                       s.nodes[0]->onEnd = [&s] {
                           s.stopAll(1);
                           s.manager->addAction(s.spare, s.nodes[1], false);
                       };
                   },
                   nullptr,
                   {"0a 0", "x 0", "2a 0", "2b 0"},
                   {true, false, false}},
        EndingCase{"ActionEndedByStoppingItsNodeStopsItsNodeAgain",
                   [](Ensemble& s) { s.actions[1][1]->onEnd = [&s] { s.stopAll(1); }; },
                   [](Ensemble& s) { s.stopAll(1); },
                   {"0a 0", "0b 0", "2a 0", "2b 0"},
                   {false, true, false}},
        EndingCase{"ActionEndedByStoppingItsNodeEndsANodeThatStopsTheFirstAgain",
                   [](Ensemble& s) {
                       s.actions[1][1]->onEnd = [&s] { s.stopAll(2); };
                       s.nodes[2]->onEnd = [&s] { s.stopAll(1); };
                   },
                   [](Ensemble& s) { s.stopAll(1); },
                   {"0a 0", "0b 0"},
                   {false, true, true}},
        EndingCase{"RemovedActionStopsItsNode",
                   [](Ensemble& s) { s.actions[1][0]->onEnd = [&s] { s.stopAll(1); }; },
                   [](Ensemble& s) { s.manager->removeAction(s.actions[1][0]); },
                   {"0a 0", "0b 0", "2a 0", "2b 0"},
                   {false, true, false}},
        EndingCase{"ActionEndedByRemovingEveryActionStopsItsNode",
                   [](Ensemble& s) { s.actions[1][1]->onEnd = [&s] { s.stopAll(1); }; },
                   [](Ensemble& s) { s.manager->removeAllActions(); },
                   {},
                   {true, true, true}}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// An update asked for from an action's step would step again the actions the running update is
// inside, and could finish and free the action whose step is running; it is ignored.
TEST_F(ActionManagerTest, AnUpdateAskedForFromAnActionsStepIsIgnored) {
    Stage stage(manager, &log);
    stage.runAll();
    stage.a->setDuration(0.5f);
    manager->update(0.5f);
    stage.a->onUpdate = [this] { manager->update(0.5f); };

    testing::internal::CaptureStdout();
    manager->update(0.5f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("an update asked for from inside an update is ignored"), std::string::npos)
        << out;
    EXPECT_EQ(log, (Log{"a 0", "b 0", "c 0", "a 1", "stop a", "b 0.5", "c 0.5"}));
    stage.end();
}

// The scheduler holds the manager through its update: an action that lets go of the last
// reference to its manager (which unschedules it first) finishes its step, and the manager ends
// once the update has returned, letting go of its nodes and actions.
TEST_F(ActionManagerTest, AManagerLetGoOfByItsActionFinishesItsUpdate) {
    auto* scheduler = new Scheduler();
    Log ended;
    ActionManager* own = new test::Logged<ActionManager>(&ended, "manager");
    scheduler->scheduleUpdate(own, INT_MIN, false);
    bool nodeDestroyed = false;
    bool actionDestroyed = false;
    auto* node = new ProbeNode(&nodeDestroyed);
    auto* action = new ScriptedAction("a", &log, 1.0f, &actionDestroyed);
    own->addAction(action, node, false);
    action->release();
    node->release();
    bool heldThrough = false;
    action->onUpdate = [&] {
        scheduler->unscheduleUpdate(own);
        own->release();
        heldThrough = ended.empty();
    };

    scheduler->update(0.5f);
    EXPECT_TRUE(heldThrough);
    EXPECT_EQ(log, Log{"a 0"});
    EXPECT_EQ(ended, Log{"manager"});
    EXPECT_TRUE(nodeDestroyed && actionDestroyed);
    scheduler->release();
}

TEST_F(ActionManagerTest, RunningActionAndItsNodeAreHeldUntilTheActionFinishes) {
    Node* node = Node::create();
    auto* action = new ScriptedAction("a", &log, 0.5f);
    const unsigned int nodeCount = node->getReferenceCount();

    manager->addAction(action, node, false);
    EXPECT_EQ(action->getReferenceCount(), 2u);
    EXPECT_EQ(node->getReferenceCount(), nodeCount + 1);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);

    manager->update(0.5f);
    manager->update(0.5f);
    EXPECT_EQ(log, (Log{"a 0", "a 1", "stop a"}));
    EXPECT_EQ(action->getReferenceCount(), 1u);
    EXPECT_EQ(node->getReferenceCount(), nodeCount);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
    action->release();
}

// A spark of 0.1 s that, when it ends, runs on the next of four nodes: it finishes once on each.
TEST_F(ActionManagerTest, AnActionHandedOnInItsStopFinishesOnceOnEachNode) {
    Node* nodes[4] = {Node::create(), Node::create(), Node::create(), Node::create()};
    auto* spark = new ScriptedAction("spark", &log, 0.1f);
    int next = 0;
    std::function<void()> handOn = [&] {
        if (++next < 4) {
            spark->onStop = handOn;
            manager->addAction(spark, nodes[next], false);
        }
    };
    spark->onStop = handOn;
    manager->addAction(spark, nodes[0], false);

    for (int frame = 0; frame < 30; ++frame) {
        manager->update(0.05f);
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "stop spark"), 4);
    EXPECT_EQ(next, 4);
    for (Node* node : nodes) {
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
    EXPECT_EQ(spark->getReferenceCount(), 1u);
    spark->release();
}

TEST_F(ActionManagerTest, NodesStepInTheOrderTheyFirstGotAnAction) {
    Node* nodes[3] = {Node::create(), Node::create(), Node::create()};
    auto run = [&](int index, const char* name) {
        auto* action = new ScriptedAction(name, &log, 100.0f);
        manager->addAction(action, nodes[index], false);
        action->release();
    };
    run(1, "second");
    run(0, "first");
    run(2, "third");
    run(1, "second again");
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"second 0", "second again 0", "first 0", "third 0"}));

    // A node whose record was dropped goes to the back when it gets an action again.
    nodes[1]->stopAllActions();
    run(1, "second");
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"first 0.001", "third 0.001", "second 0"}));

    for (Node* node : nodes) {
        node->stopAllActions();
    }
}

TEST_F(ActionManagerTest, PausedFlagBelongsToTheNodesRecord) {
    Node* node = Node::create();
    auto* a = new ScriptedAction("a", &log, 100.0f);
    auto* b = new ScriptedAction("b", &log, 100.0f);

    // Pausing a node without actions creates no record, so its first action decides.
    manager->pauseTarget(node);
    manager->addAction(a, node, true);
    // The record keeps its flag: b joins a paused node although it asked to run.
    manager->addAction(b, node, false);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());

    manager->resumeTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"a 0", "b 0"}));

    log.clear();
    manager->pauseTarget(node);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());

    node->stopAllActions();
    manager->resumeTarget(node);
    a->release();
    b->release();

    // After the record is gone a new action starts unpaused again.
    auto* c = new ScriptedAction("c", &log, 100.0f);
    manager->pauseTarget(node);
    manager->addAction(c, node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"c 0"}));
    node->stopAllActions();
    c->release();
}

TEST_F(ActionManagerTest, NodeThatIsNotRunningStartsItsActionButDoesNotStepIt) {
    Node* node = Node::create();
    auto* action = new ScriptedAction("a", &log, 100.0f);
    node->runAction(action);
    EXPECT_EQ(action->getTarget(), node);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());

    node->onEnter();
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"a 0"}));

    node->onExit();
    node->cleanup();
    action->release();
}

TEST_F(ActionManagerTest, GetActionByTagFindsTheFirstInOrderOfAdding) {
    Node* node = Node::create();
    Node* other = Node::create();
    auto* untagged = new ScriptedAction("u", &log);
    auto* first = new ScriptedAction("f", &log);
    auto* second = new ScriptedAction("s", &log);
    first->setTag(5);
    second->setTag(5);
    for (ScriptedAction* action : {untagged, first, second}) {
        manager->addAction(action, node, false);
        action->release();
    }

    EXPECT_EQ(manager->getActionByTag(5, node), first);
    EXPECT_EQ(manager->getActionByTag(-1, node), untagged);
    EXPECT_EQ(manager->getActionByTag(6, node), nullptr);
    EXPECT_EQ(manager->getActionByTag(5, other), nullptr);
    EXPECT_EQ(manager->getActionByTag(5, nullptr), nullptr);
    EXPECT_EQ(node->getActionByTag(5), first);
    node->stopAllActions();
}

TEST_F(ActionManagerTest, NullActionsAndTargetsChangeNothing) {
    Node* node = Node::create();
    auto* action = new ScriptedAction("a", &log);
    const unsigned int nodeCount = node->getReferenceCount();

    manager->addAction(nullptr, node, false);
    manager->addAction(action, nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAction(action);  // never run
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(node);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(nullptr);
    manager->update(0.1f);

    EXPECT_TRUE(log.empty());
    EXPECT_EQ(node->getReferenceCount(), nodeCount);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(manager->getActionByTag(-1, node), nullptr);
    action->release();
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsWithoutStoppingThemAndItsNodes) {
    auto* own = new ActionManager();
    bool nodeDestroyed[2] = {false, false};
    bool actionDestroyed[3] = {false, false, false};
    ProbeNode* nodes[2] = {new ProbeNode(&nodeDestroyed[0]), new ProbeNode(&nodeDestroyed[1])};
    for (int i = 0; i < 3; ++i) {
        auto* action = new ScriptedAction("a", &log, 1.0f, &actionDestroyed[i]);
        own->addAction(action, nodes[i % 2], false);
        action->release();
    }
    // Many actions on one node outgrow the first array.
    for (int i = 0; i < 9; ++i) {
        auto* action = new ScriptedAction("many", &log);
        own->addAction(action, nodes[0], false);
        action->release();
    }
    nodes[0]->release();
    nodes[1]->release();
    EXPECT_FALSE(nodeDestroyed[0] || nodeDestroyed[1]);

    own->release();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(nodeDestroyed[0] && nodeDestroyed[1]);
    EXPECT_TRUE(actionDestroyed[0] && actionDestroyed[1] && actionDestroyed[2]);
}

class ActionManagerFrameTest : public ActionManagerTest {
protected:
    void SetUp() override {
        ActionManagerTest::SetUp();
        director = Director::getInstance();
        view = new test::RecordingGLView(&viewLog);
        director->setGLView(view);
        view->release();
    }

    // Runs an action and a per-frame node update on a running node, with another per-frame
    // update at a low priority registered before either.
    void startNode() {
        director->getScheduler()->schedulePerFrame([this](float) { log.push_back("early update"); },
                                                   this, INT_MIN + 1, false);
        node = new ProbeNode(nullptr, &log);
        node->onEnter();
        node->scheduleUpdate();
        auto* action = new ScriptedAction("a", &log, 100.0f);
        node->runAction(action);
        action->release();
    }

    void TearDown() override {
        if (node != nullptr) {
            node->onExit();
            node->cleanup();
            node->release();
        }
        ActionManagerTest::TearDown();
    }

    void refresh() { host::RunLoop::main().runRefreshes(1); }

    Director* director = nullptr;
    test::RecordingGLView* view = nullptr;
    ProbeNode* node = nullptr;
    Log viewLog;
};

TEST_F(ActionManagerFrameTest, ActionsStepBeforeEveryOtherPerFrameUpdate) {
    startNode();
    director->startAnimation();
    refresh();
    refresh();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "a 0");
    EXPECT_EQ(log[1], "early update");
    EXPECT_EQ(log[2], "node update");
    EXPECT_EQ(log[3].substr(0, 2), "a ");
    EXPECT_EQ(log[4], "early update");
    EXPECT_EQ(log[5], "node update");
}

TEST_F(ActionManagerFrameTest, RestartSchedulesTheManagerAgain) {
    director->restart();
    startNode();
    director->startAnimation();
    refresh();
    EXPECT_EQ(log, (Log{"a 0", "early update", "node update"}));
}

}  // namespace
}  // namespace engine
