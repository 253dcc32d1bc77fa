/*
 * Tests the instant actions (Show, Hide, RemoveSelf, CallFunc and CallFuncN) through the action
 * fixture's run, frames and take helpers and its log. Show and Hide must undo each other through
 * their reverses. RemoveSelf must detach its node, stopping that node's actions only when asked to
 * clean up. The call actions must copy their function on clone and reverse and retain their
 * selector object. A call may also clear its own function, or drop its own target object, while it
 * runs, and still finish and then run no more.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/Hide.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Show.h"
#include "engine/scene/Node.h"
#include "tests/actions/ActionFixture.h"

namespace engine {
namespace {

using test::ActionLog;
using test::RecordingAction;

using InstantActionTest = test::ActionFixture;

// A node that reports its death.
class MortalNode : public Node {
public:
    // Sets the caller's flag from its destructor, so a test can see exactly when the node was
    // freed.
    explicit MortalNode(bool* destroyed) : _destroyed(destroyed) {}
    ~MortalNode() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

// The node starts hidden. Show followed by its reverse must end hidden, and Hide followed by its
// reverse must end visible. One 1/60 frame runs each two-step sequence.
TEST_F(InstantActionTest, ShowThenItsReverseLeavesTheNodeHiddenAndHideTheOpposite) {
    node->setVisible(false);
    Show* show = Show::create();
    run(Sequence::create(show, show->reverse(), nullptr));
    frames({1.0f / 60});
    EXPECT_FALSE(node->isVisible());

    Hide* hide = Hide::create();
    run(Sequence::create(hide, hide->reverse(), nullptr));
    frames({1.0f / 60});
    EXPECT_TRUE(node->isVisible());
}

TEST_F(InstantActionTest, RemoveSelfWithCleanupStopsItselfAndARepeatInOneUpdate) {
    bool destroyed = false;
    Node* parent = Node::create();
    // After addChild, the creation reference is dropped, so the node's life rests on its parent
    // and its actions.
    auto* mortal = new MortalNode(&destroyed);
    parent->addChild(mortal);
    mortal->release();

    run(RepeatForever::create(RecordingAction::create("spin", &log, 1)), mortal);
    run(RemoveSelf::create(true), mortal);
    frames({1.0f / 60});
    // Removed from its parent, its actions gone, and let go by the manager after the update.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(parent->getChildren().empty());
    // The repeat logged its start and one step at 0 in the same update as the removal, and after
    // that nothing more.
    EXPECT_EQ(take(), (ActionLog{"spin start", "spin 0"}));
    frames({1.0f / 60});
    EXPECT_TRUE(log.empty());
}

TEST_F(InstantActionTest, RemoveSelfWithoutCleanupLeavesTheActionsRunning) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    run(RepeatForever::create(RecordingAction::create("spin", &log, 1)), child);
    RemoveSelf* remove = RemoveSelf::create(false);
    // The clone is run rather than the original, so the no-cleanup flag must survive clone().
    run(remove->clone(), child);
    frames({1.0f / 60});
    EXPECT_EQ(child->getParent(), nullptr);
    // The detached child's repeat still advances: the 0.5 s frame adds "spin 0.5".
    frames({0.5f});
    EXPECT_EQ(take(), (ActionLog{"spin start", "spin 0", "spin 0.5"}));
    // Stopped by hand, because without cleanup the repeat would otherwise keep running.
    child->stopAllActions();
}

TEST_F(InstantActionTest, CallFunctionsCopyTheirFunctionAndSkipAnEmptyOne) {
    // A call action with no function runs through a frame without doing anything.
    run(CallFunc::create(nullptr));
    frames({1.0f / 60});

    std::vector<int> calls;
    // The lambda keeps its own count, so each copy carries the count it had when copied. Trace:
    // the original is called twice (1, 2), the clone made before those calls starts from 0 (1),
    // and the reverse, made after them, starts from 2 (3).
    CallFunc* counting = CallFunc::create([&calls, count = 0]() mutable {
        ++count;
        calls.push_back(count);
    });
    CallFunc* copy = counting->clone();
    counting->execute();
    counting->execute();
    copy->execute();
    counting->reverse()->execute();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 3}));
}

// The same action and its clone run on different nodes, and each callback receives the node it ran
// on.
TEST_F(InstantActionTest, ACallWithTheNodeGetsTheNodeItRunsOn) {
    std::vector<Node*> seen;
    CallFuncN* call = CallFuncN::create([&seen](Node* on) { seen.push_back(on); });
    Node* other = Node::create();
    run(call, node);
    run(call->clone(), other);
    frames({1.0f / 60});
    EXPECT_EQ(seen, (std::vector<Node*>{node, other}));
}

// An object whose member functions the selector forms call.
class Counter : public Ref {
public:
    void hit() { ++hits; }
    void hitNode(Node* on) { nodes.push_back(on); }

    int hits = 0;
    std::vector<Node*> nodes;
};

TEST_F(InstantActionTest, SelectorFormsCloneAndExecuteOnTheirRetainedObject) {
    auto* counter = new Counter();
    CallFunc* call = CallFunc::create(counter, static_cast<SEL_CallFunc>(&Counter::hit));
    CallFuncN* callN = CallFuncN::create(counter, static_cast<SEL_CallFuncN>(&Counter::hitNode));
    CallFunc* callCopy = call->clone();
    CallFuncN* callNCopy = callN->clone();
    // One reference from new plus one for each of the four actions gives 5.
    EXPECT_EQ(counter->getReferenceCount(), 5u);
    EXPECT_EQ(callCopy->getTargetCallback(), counter);

    Node* other = Node::create();
    run(call);
    run(callCopy);
    run(callN);
    run(callNCopy, other);
    frames({1.0f / 60});
    // call and its copy each hit once, giving 2. callN ran on the fixture's node and its copy on
    // other.
    EXPECT_EQ(counter->hits, 2);
    EXPECT_EQ(counter->nodes, (std::vector<Node*>{node, other}));
    // Drops the test's own reference from new.
    counter->release();
}

// A call action whose function re-initialises the action (clearing the function it runs)
// finishes with its captures intact, and runs no more.
TEST_F(InstantActionTest, ACallFunctionMayClearItselfWhileItRuns) {
    std::vector<std::string> heard;
    const std::string words = "the function still reads what it captured";
    // The function replaces itself with nullptr through initWithFunction, then still uses its
    // captured words. The second execute finds no function, so each action adds exactly one entry.
    CallFunc* call = CallFunc::create(nullptr);
    call->initWithFunction([call, &heard, words] {
        call->initWithFunction(nullptr);
        heard.push_back(words);
    });
    CallFuncN* callN = CallFuncN::create(nullptr);
    callN->initWithFunction([callN, &heard, words](Node*) {
        callN->initWithFunction(nullptr);
        heard.push_back(words);
    });
    // CallFuncN is driven through CallFunc*, and the loop runs both actions the same way.
    for (CallFunc* action : std::vector<CallFunc*>{call, callN}) {
        action->startWithTarget(node);
        action->execute();
        action->execute();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{words, words}));
}

// An object that lets its call action drop it from inside the very call.
class LetGo : public Ref {
public:
    // Holds a pointer to the caller's action variable so that hit() can reach the action that is
    // calling it.
    LetGo(CallFunc** action, int* calls, bool* destroyed)
        : _action(action), _calls(calls), _destroyed(destroyed) {}
    ~LetGo() override { *_destroyed = true; }
    // initWithTarget(nullptr) makes the action drop this object during the call. The counter is
    // then bumped through a member, so the object must outlive the call.
    void hit() {
        (*_action)->initWithTarget(nullptr);
        ++*_calls;
    }
    void hitNode(Node*) { hit(); }

private:
    CallFunc** _action;
    int* _calls;
    bool* _destroyed;
};

TEST_F(InstantActionTest, ASelectorObjectLetGoByItsOwnCallLivesUntilTheCallReturns) {
    for (const bool withNode : {false, true}) {
        SCOPED_TRACE(withNode ? "CallFuncN" : "CallFunc");
        CallFunc* action = nullptr;
        int calls = 0;
        bool destroyed = false;
        auto* object = new LetGo(&action, &calls, &destroyed);
        action = withNode ? CallFuncN::create(object, static_cast<SEL_CallFuncN>(&LetGo::hitNode))
                          : CallFunc::create(object, static_cast<SEL_CallFunc>(&LetGo::hit));
        // The action holds the only reference from here on.
        object->release();
        action->startWithTarget(node);
        // The first execute drops the object, which is destroyed once the call returns. The second
        // execute has no target and calls nothing, so calls stays at 1.
        action->execute();
        action->execute();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(destroyed);
    }
}

}  // namespace
}  // namespace engine
