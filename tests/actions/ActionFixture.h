#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/scene/Node.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/RecordingAction.h"

namespace engine {
namespace test {

/// A plain ease: it passes the time through and has neither clone nor reverse.
class PlainEase : public ActionEase {
public:
    static PlainEase* create(ActionInterval* inner) {
        auto* ease = new PlainEase();
        return autoreleasedOrNull(ease, ease->initWithAction(inner));
    }
};

/// The Director's action manager stepped by hand with chosen time steps, a node to run actions
/// on, and a log for recording actions.
class ActionFixture : public DirectorFixture {
protected:
    void SetUp() override {
        manager = Director::getInstance()->getActionManager();
        node = Node::create();
        node->retain();
    }

    void TearDown() override {
        node->stopAllActions();
        node->release();
        DirectorFixture::TearDown();
    }

    /// Runs the action on the node (or on another node) as a running node would.
    void run(Action* action, Node* on = nullptr) {
        manager->addAction(action, on != nullptr ? on : node, false);
    }

    /// One action-manager update per time step.
    void frames(std::initializer_list<float> dts) {
        for (float dt : dts) {
            manager->update(dt);
        }
    }

    /// The log since the last call, which clears it.
    ActionLog take() {
        ActionLog taken;
        taken.swap(log);
        return taken;
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
    ActionLog log;
};

}  // namespace test
}  // namespace engine
