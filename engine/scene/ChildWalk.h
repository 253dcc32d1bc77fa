#pragma once

#include <cstddef>
#include <deque>
#include <type_traits>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class VisitScope;

/// A walk over a node's children that calls out to them. A call may remove children, add some,
/// put one back (it goes to the end of the vector) or reorder them, or let go of the node itself;
/// the walk reaches each child present when it began once, when it is still the node's child at
/// its turn, in the order they had then, and none added meanwhile. Such changes are rare, so the
/// walk goes over the vector itself and costs nothing more: the node counts the walks over its
/// children, and a change that erases or reorders them while it counts any first hands each walk
/// over them a copy of what it has yet to reach, from the child whose turn it is, to go on over.
/// An addition needs none, as a walk ends where the vector ended when it began.
///
/// Whatever a call lets go of, what the walk touches after it stays: the walk holds the node it
/// walks until it is over, and so the child whose turn it is, which is in the node's vector until
/// a change erases it, and from then in the copy, which holds what it has yet to reach.
class ChildWalk {
public:
    explicit ChildWalk(const Node* parent) : ChildWalk(parent, true) {}
    /// For a visit, which holds nothing, as it runs every frame: the visit's scope keeps every
    /// node that leaves until the outermost visit is over, the walked node and its children among
    /// them. The scope is asked for, declared before the walk (a temporary is refused), so no
    /// visit walks without one.
    ChildWalk(const Node* parent, const VisitScope&) : ChildWalk(parent, false) {}
    ChildWalk(const Node* parent, VisitScope&&) = delete;

    /// A guard: a call that throws out of the walk still leaves the walks under way as they were
    /// and lets go of what the walk holds.
    ~ChildWalk() { finish(_walk); }

    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

    /// The child whose turn it is, passing over those that are no longer the node's; null once
    /// the walk is over. While the walk follows the vector, every child left in it is the node's:
    /// a removal erases the child it takes out, and removeAllChildren, which leaves them in until
    /// all have left, has a walk that begins meanwhile copy at once.
    Node* current() const {
        if (!_walk->copied) {
            return _walk->index < _walk->end ? *(_walk->parent->_children.begin() +
                                                 static_cast<std::ptrdiff_t>(_walk->index))
                                             : nullptr;
        }
        return currentInCopy(_walk);
    }

    /// Ends the turn of the current child.
    void advance() const {
        if (!_walk->copied) {
            ++_walk->index;
        } else {
            passInCopy(_walk);
        }
    }

    /// Calls call on each child of parent that a walk reaches, until a call that answers a bool
    /// answers true; true then. A call that takes a second argument is told with each child
    /// whether a change overtook the walk: only then may the child have been told meanwhile what
    /// the walk tells it (taken out and put back), so a guard against that asks the child nothing
    /// in the common case.
    template <class Call>
    static bool forEach(const Node* parent, Call call) {
        // Most nodes of a tree are leaves, which need no walk.
        if (parent->_children.empty()) {
            return false;
        }
        for (ChildWalk walk(parent); Node* child = walk.current(); walk.advance()) {
            if constexpr (std::is_invocable_v<Call&, Node*, bool>) {
                if (answered(call, child, walk._walk->copied)) {
                    return true;
                }
            } else if (answered(call, child)) {
                return true;
            }
        }
        return false;
    }

    /// Called before every change that erases or reorders the children of parent. A walk that is
    /// over needs no copy.
    static void beforeChange(const Node* parent) {
        if (parent->_walksOver != 0) {
            copyForWalksOver(parent);
        }
    }

private:
    // A walk under way over a node's children.
    struct State {
        Node* parent;
        // The child whose turn it is, and the end of the walk: in the node's vector, or in the
        // copy while copied is set.
        std::size_t index;
        std::size_t end;
        std::vector<Node*> copy;
        bool copied;
        // Whether the walk holds the node and the children of its copy.
        bool held;
    };

    // What call answers when it answers a bool, else false.
    template <class Call, class... Args>
    static bool answered(Call& call, Args... args) {
        if constexpr (std::is_same_v<decltype(call(args...)), bool>) {
            return call(args...);
        } else {
            call(args...);
            return false;
        }
    }

    // A walk changes nothing of the node but its count of walks and its references.
    ChildWalk(const Node* parent, bool held) : _walk(start(const_cast<Node*>(parent), held)) {}

    // The rare paths and the bookkeeping are out of line, so that a level of a visit keeps its
    // stack frame small.
    static State* start(Node* parent, bool held);
    static void copyForWalksOver(const Node* parent);
    static void copyRemaining(State* walk);
    static Node* currentInCopy(State* walk);
    static void passInCopy(State* walk);
    static void finish(State* walk);

    // Every walk under way, the innermost last, and above them the states of walks that are
    // over, each with its copy's storage kept for the next walk at that depth: once the tree has
    // been walked and as many walks have been overtaken at once as ever are, a walk allocates
    // nothing. A change to a node's children looks up the walks over that node here, when the
    // node counts any. A deque, so that a state stays where it is while walks begin and end above
    // it: a walk keeps only where its state is, and so a level of a visit takes little of the
    // stack.
    static std::deque<State> s_states;
    // How many of the states are walks under way.
    static std::size_t s_walksUnderWay;

    State* const _walk;
};

}  // namespace engine
