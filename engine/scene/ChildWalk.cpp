#include "engine/scene/ChildWalk.h"

#include <deque>

namespace engine {

namespace {

// How many of the states are walks under way.
std::size_t s_walksUnderWay = 0;

}  // namespace

// Every walk under way, the innermost last, and above them the states of walks that are over,
// each with its copy's storage kept for the next walk at that depth: once the tree has been
// walked and as many walks have been overtaken at once as ever are, a walk allocates nothing. A
// change to a node's children looks up the walks over that node here, when the node counts any.
// A deque, so that a state stays where it is while walks begin and end above it: a walk keeps
// only where its state is, and so a level of a visit takes little of the stack.
std::deque<ChildWalk::State>& ChildWalk::states() {
    static std::deque<State> walks;
    return walks;
}

ChildWalk::State* ChildWalk::start(Node* parent, bool held) {
    std::deque<State>& walks = states();
    if (s_walksUnderWay == walks.size()) {
        walks.emplace_back();
    }
    State* walk = &walks[s_walksUnderWay++];
    walk->parent = parent;
    walk->index = 0;
    walk->end = parent->_children.size();
    walk->copied = false;
    walk->held = held;
    if (held) {
        parent->retain();
    }
    // Once at the ceiling, the count stays there, and every change looks the walks up.
    if (parent->_walksOver != Node::kWalksOverCeiling) {
        ++parent->_walksOver;
    }
    if (parent->_childrenLeaving) {
        copyRemaining(walk);
    }
    return walk;
}

void ChildWalk::copyForWalksOver(const Node* parent) {
    std::deque<State>& walks = states();
    for (std::size_t at = 0; at < s_walksUnderWay; ++at) {
        State& walk = walks[at];
        if (walk.parent == parent && !walk.copied && walk.index < walk.end) {
            copyRemaining(&walk);
        }
    }
}

void ChildWalk::copyRemaining(State* walk) {
    const auto children = walk->parent->_children.begin();
    walk->copy.assign(children + static_cast<std::ptrdiff_t>(walk->index),
                      children + static_cast<std::ptrdiff_t>(walk->end));
    if (walk->held) {
        for (Node* child : walk->copy) {
            child->retain();
        }
    }
    walk->copied = true;
    walk->end -= walk->index;
    walk->index = 0;
}

Node* ChildWalk::currentInCopy(State* walk) {
    while (walk->index < walk->end) {
        Node* child = walk->copy[walk->index];
        if (child->_parent == walk->parent) {
            return child;
        }
        passInCopy(walk);
    }
    return nullptr;
}

// Moves past the child whose turn it is; a held one is let go once the walk has moved, since its
// end may walk other children.
void ChildWalk::passInCopy(State* walk) {
    Node* const held = walk->held ? walk->copy[walk->index] : nullptr;
    ++walk->index;
    if (held != nullptr) {
        held->release();
    }
}

// Lets go of what the walk holds, the rest of its copy first, while it is still under way, as the
// walks that those ends start go above it.
void ChildWalk::finish(State* walk) {
    if (walk->copied) {
        while (walk->index < walk->end) {
            passInCopy(walk);
        }
        walk->copy.clear();
    }
    Node* const parent = walk->parent;
    const bool held = walk->held;
    --s_walksUnderWay;
    if (parent->_walksOver != Node::kWalksOverCeiling) {
        --parent->_walksOver;
    }
    // Last: the node, and its children with it, may go now.
    if (held) {
        parent->release();
    }
}

}  // namespace engine
