#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/UserDefault.h"
#include "engine/math/RandomEngine.h"
#include "engine/platform/ios/GLView.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "game/CommonLayer.h"
#include "game/GameLayer.h"
#include "game/SceneSwitch.h"
#include "tests/game/GameFixture.h"

/// The game launched over the shipped resources, with the screen under test shown without a
/// transition.
class GameScreenFixture : public GameFixture {
protected:
    void SetUp() override {
        engine::sharedRandomEngine().seed(2024);
        std::srand(2024);
        launch();
        runFrames(2);
    }

    /// Shows the screen at once (no transition) and runs the frame that switches to it.
    template <typename Screen>
    Screen* show(Screen* screen) {
        EXPECT_NE(screen, nullptr);
        showLayerInScene(screen, 0);
        runFrames(1);
        EXPECT_EQ(runningScreen(), screen);
        return screen;
    }

    /// The screen the running scene shows, or null.
    static CommonLayer* runningScreen() {
        engine::Scene* scene = director()->getRunningScene();
        if (scene == nullptr) {
            return nullptr;
        }
        for (engine::Node* child : scene->getChildren()) {
            if (auto* screen = dynamic_cast<CommonLayer*>(child)) {
                return screen;
            }
        }
        return nullptr;
    }

    /// A tap of the one finger at a screen point (origin lower left), through the GL view.
    void tap(float x, float y) {
        engine::GLView* view = director()->getOpenGLView();
        const std::intptr_t ids[] = {++_touchIdentity};
        const float xs[] = {x};
        const float ys[] = {view->getFrameSize().height - y};
        view->beginTouches(1, ids, xs, ys);
        view->endTouches(1, ids, xs, ys);
    }

    /// The texts of every label in the subtree, in tree order.
    static std::vector<std::string> labelTexts(engine::Node* node) {
        std::vector<std::string> texts;
        collectLabels(node, &texts);
        return texts;
    }

    static void setStored(const char* key, int value) {
        engine::UserDefault::getInstance()->setIntegerForKey(key, value);
        engine::UserDefault::getInstance()->flush();
    }

private:
    static void collectLabels(engine::Node* node, std::vector<std::string>* texts) {
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts->push_back(label->getString());
            }
            collectLabels(child, texts);
        }
    }

    std::intptr_t _touchIdentity = 0;
};
