#include "engine/scene/ChildWalk.h"

#include <deque>

namespace engine {

std::deque<ChildWalk::State> ChildWalk::s_states;
std::size_t ChildWalk::s_walksUnderWay = 0;

ChildWalk::State* ChildWalk::start(Node* parent, bool held) {
    if (s_walksUnderWay == s_states.size()) {
        s_states.emplace_back();
    }
    State* walk = &s_states[s_walksUnderWay++];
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
    for (std::size_t at = 0; at < s_walksUnderWay; ++at) {
        State& walk = s_states[at];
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
