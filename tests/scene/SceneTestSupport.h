#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/scene/Node.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace test {

/// A node that shows its transform flags, counts the model-view products of the visits, and
/// writes its name into a shared log when it draws or goes through a lifecycle call.
class ProbeNode : public Node {
public:
    static ProbeNode* create(const std::string& name = std::string(),
                             std::vector<std::string>* log = nullptr) {
        auto* node = new ProbeNode(log);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    bool transformUpdated() const { return _transformUpdated; }
    bool transformDirty() const { return _transformDirty; }
    const Mat4& modelView() const { return _modelViewTransform; }

    void draw(Renderer*, const Mat4&, uint32_t flags) override {
        drawnFlags = flags;
        record("draw");
    }
    void onEnter() override {
        record("enter");
        Node::onEnter();
    }
    void onExit() override {
        record("exit");
        Node::onExit();
    }
    void onEnterTransitionDidFinish() override {
        record("entered");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("exiting");
        Node::onExitTransitionDidStart();
    }
    void cleanup() override {
        record("cleanup");
        Node::cleanup();
    }
    void update(float delta) override {
        record("update");
        Node::update(delta);
    }

    // Read by visit only to form the model-view product.
    const Mat4& getNodeToParentTransform() const override {
        ++localTransformReads;
        return Node::getNodeToParentTransform();
    }

    mutable int localTransformReads = 0;
    uint32_t drawnFlags = 0;

protected:
    explicit ProbeNode(std::vector<std::string>* log) : _log(log) {}

private:
    void record(const char* what) {
        if (_log != nullptr) {
            _log->push_back(std::string(what) + ":" + _name);
        }
    }

    std::vector<std::string>* _log;
};

/// The Director with a recording GL view of 640 × 960 points.
class SceneFixture : public DirectorFixture {
protected:
    void SetUp() override {
        director = Director::getInstance();
        auto* view = new RecordingGLView(&viewLog);
        director->setGLView(view);
        view->release();
    }

    Director* director = nullptr;
    std::vector<std::string> viewLog;
};

}  // namespace test
}  // namespace engine
