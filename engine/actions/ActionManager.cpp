#include "engine/actions/ActionManager.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "engine/actions/Action.h"
#include "engine/core/HeldRecord.h"
#include "engine/core/Log.h"
#include "engine/core/RefArray.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

// Running out of memory inside the action manager's table leaves no sane way to go on.
#define uthash_fatal(msg) exit(-1)
#include <uthash.h>

namespace engine {

/// One node's actions and the state of stepping them.
struct ActionHashElement {
    RefArray* actions = nullptr;
    /// The table's key: its bytes are the node's address, as the lookups compare them.
    RefPtr<Node> target;
    int actionIndex = 0;
    Action* currentAction = nullptr;
    bool currentActionSalvaged = false;
    bool paused = false;
    /// The walks and removals that stand on the record, or go to it next: emptied meanwhile, the
    /// record stays in the table until the last of them lets go of it.
    int holds = 0;
    UT_hash_handle hh{};
};

static_assert(sizeof(RefPtr<Node>) == sizeof(Node*),
              "the table hashes and compares a record's handle as a node pointer");

namespace {

using Hold = HeldRecord<ActionHashElement, ActionManager>;

constexpr int kActionArrayCapacity = 4;

Action* actionAt(const ActionHashElement* element, int index) {
    // Every entry of an action array was stored by addAction.
    return static_cast<Action*>(element->actions->arr[index]);
}

/// One action's step, and its stop when it is done: it is the record's current action until
/// they are over, however they end. An action removed meanwhile was kept alive for them, and
/// goes now.
class ActionStep {
public:
    ActionStep(ActionHashElement* element, Action* action) : _element(element), _action(action) {
        element->currentAction = action;
        element->currentActionSalvaged = false;
    }
    ActionStep(const ActionStep&) = delete;
    ActionStep& operator=(const ActionStep&) = delete;
    ~ActionStep() {
        // No longer current before it goes, so that what its end sets off salvages nothing.
        _element->currentAction = nullptr;
        if (_element->currentActionSalvaged) {
            _action->release();
        }
    }

private:
    ActionHashElement* const _element;
    Action* const _action;
};

}  // namespace

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::removeAllActions() {
    // The walk starts over after each removal: the end of a node let go here may take other
    // records with it, so no successor is kept across one. A record left empty is one an update
    // holds, which it deletes as it lets go.
    for (ActionHashElement* element = _targets; element != nullptr;) {
        if (element->actions == nullptr || element->actions->num == 0) {
            element = static_cast<ActionHashElement*>(element->hh.next);
        } else {
            removeAllActionsFromTarget(element->target.get());
            element = _targets;
        }
    }
}

ActionHashElement* ActionManager::findElement(const Node* target) const {
    ActionHashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    return element;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        logMessage("ActionManager: cannot run %s",
                   action == nullptr ? "a null action" : "an action on a null node");
        return;
    }

    ActionHashElement* element = findElement(target);
    if (element == nullptr) {
        element = new (std::nothrow) ActionHashElement();
        if (element == nullptr) {
            logMessage("ActionManager: no memory left to run an action");
            return;
        }
        element->paused = paused;
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }

    if (!actionAllocWithHashElement(element)) {
        // The array has already logged; a record left without actions must not hold its node.
        deleteIfEmpty(element);
        return;
    }
    refArrayAppend(element->actions, action);
    // The start may stop the node's actions, which lets go of the action and of the record that
    // kept the node.
    const RefPtr<Node> heldTarget(target);
    const RefPtr<Action> heldAction(action);
    action->startWithTarget(target);
}

bool ActionManager::actionAllocWithHashElement(ActionHashElement* element) {
    if (element->actions == nullptr) {
        element->actions = refArrayNew(kActionArrayCapacity);
        return element->actions != nullptr;
    }
    if (element->actions->num == element->actions->max) {
        return refArrayDoubleCapacity(element->actions);
    }
    return true;
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (target == nullptr) {
        return;
    }
    ActionHashElement* element = findElement(target);
    if (element == nullptr) {
        return;
    }
    // Held while its actions go: the end of one may stop this node's actions again, so the array
    // being emptied stays, and the record goes once they are all gone.
    const Hold hold(*this, element);
    if (refArrayContains(element->actions, element->currentAction)) {
        salvageCurrentAction(element);
    }
    refArrayRemoveAll(element->actions);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    // The original target, since a stopped action has already forgotten its target.
    ActionHashElement* element = findElement(action->getOriginalTarget());
    if (element == nullptr) {
        return;
    }
    const int index = refArrayIndexOf(element->actions, action);
    if (index != -1) {
        removeActionAtIndex(index, element);
    }
}

void ActionManager::removeActionAtIndex(int index, ActionHashElement* element) {
    // Held across the release, which may stop this node's actions as the action ends.
    const Hold hold(*this, element);
    if (actionAt(element, index) == element->currentAction) {
        salvageCurrentAction(element);
    }
    // The stepping loop moves on by one; the action that slides into the gap must not be skipped.
    // Set before the release, after which the record may have changed.
    if (element->actionIndex >= index) {
        element->actionIndex--;
    }
    refArrayRemoveAt(element->actions, index, true);
}

void ActionManager::salvageCurrentAction(ActionHashElement* element) {
    // The action being stepped lives on until its step (or its stop) returns.
    if (!element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
}

void ActionManager::deleteIfEmpty(ActionHashElement* element) {
    if (element->holds == 0 && (element->actions == nullptr || element->actions->num == 0)) {
        deleteHashElement(element);
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    ActionHashElement* element = findElement(target);
    if (element == nullptr || element->actions == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < element->actions->num; ++i) {
        Action* action = actionAt(element, i);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    ActionHashElement* element = findElement(target);
    return element == nullptr || element->actions == nullptr ? 0 : element->actions->num;
}

void ActionManager::pauseTarget(Node* target) {
    if (ActionHashElement* element = findElement(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (ActionHashElement* element = findElement(target)) {
        element->paused = false;
    }
}

// Out of the step loop, whose records rarely go.
__attribute__((noinline)) void ActionManager::deleteHashElement(ActionHashElement* element) {
    // Empty, so freeing the array releases no action.
    refArrayFree(&element->actions);
    HASH_DEL(_targets, element);
    // The node goes last, once the record is out of the table and freed: its end may stop the
    // actions of any node, its own among them.
    const RefPtr<Node> node = std::move(element->target);
    delete element;
}

// Out of the step loop, which runs for every action of every frame, so that its rare work does
// not weigh on the loop's registers.
__attribute__((noinline)) void ActionManager::stopFinishedAction(ActionHashElement* element,
                                                                 Action* action) {
    // Still the current action, so a removal from inside its stop (the node's actions stopped,
    // the node removed) keeps it alive as one during its step.
    action->stop();
    if (!element->currentActionSalvaged) {
        // Taken out of the record it finished in, not that of the node it was started on last:
        // its stop may have run it on another node, which keeps it. Not removed, it is still at
        // the step's index, which removals before it move along. The current action is cleared
        // first, so that the removal releases it outright.
        element->currentAction = nullptr;
        removeActionAtIndex(element->actionIndex, element);
    }
}

void ActionManager::update(float dt) {
    // An update asked for from an action's step would step again the actions this update is
    // inside, and could finish and free the one whose step is running.
    if (_updating) {
        logMessage("ActionManager::update: an update asked for from inside an update is ignored");
        return;
    }
    _updating = true;
    const struct Updating {
        bool& updating;
        ~Updating() { updating = false; }
    } updating{_updating};

    // The record being stepped and, before it is let go of, the one after it are held, so that
    // neither is freed under the walk, whatever the steps and the end of a record set off. A
    // record emptied meanwhile goes, with its node, as the walk lets go of it.
    for (Hold walk(*this, _targets); walk.get() != nullptr; walk.moveToNext()) {
        ActionHashElement* const element = walk.get();
        // The array of a held record stays in place; only its count and items change while
        // actions come and go.
        RefArray* const actions = element->actions;
        // Stepping many nodes is mostly waiting for memory, one pointer after another (record,
        // array, action): the next record's first actions and the record after it are fetched
        // while this one is stepped. Nothing read here is used later.
        auto* ahead = static_cast<const ActionHashElement*>(element->hh.next);
        if (ahead != nullptr && ahead->actions != nullptr) {
            __builtin_prefetch(ahead->hh.next);
            for (int i = 0; i < ahead->actions->num && i < kActionArrayCapacity; ++i) {
                __builtin_prefetch(ahead->actions->arr[i]);
            }
        }
        if (!element->paused && actions != nullptr) {
            // The count and the index are read again after every step.
            for (element->actionIndex = 0; element->actionIndex < actions->num;
                 element->actionIndex++) {
                Action* action = static_cast<Action*>(actions->arr[element->actionIndex]);
                if (action == nullptr) {
                    continue;
                }
                const ActionStep step(element, action);
                action->step(dt);
                // One removed during its own step is not stopped.
                if (!element->currentActionSalvaged && action->isDone()) {
                    stopFinishedAction(element, action);
                }
            }
        }
    }
}

}  // namespace engine
