#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/image/Image.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "host/app/RunLoop.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace test {

/// An autoreleased texture of width × height RGBA pixels, with the alpha kind given.
inline Texture2D* textureFromPixels(const std::vector<unsigned char>& rgba, int width, int height,
                                    bool premultiplied) {
    Image* image = new Image();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width,
                                       height, 8, premultiplied));
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    image->release();
    texture->autorelease();
    return texture;
}

/// The real frame loop drawing into a view of 64 × 64 pixels.
class FrameLoopFixture : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        view = gl.createView(64, 64, 1);
        ASSERT_NE(view, nullptr);
        director = Director::getInstance();
        director->setGLView(GLViewImpl::createWithEAGLView(view));
    }

    /// Draws one frame and answers its draw calls.
    unsigned int frame() {
        host::RunLoop::main().runRefreshes(1);
        return director->getRenderer()->getDrawnBatches();
    }

    /// Draws the node alone in a scene (the running one, or the first) for two frames and
    /// reads the view back.
    host::PixelImage drawAlone(Node* content) {
        Scene* scene = Scene::create();
        scene->addChild(content);
        if (director->getRunningScene() == nullptr) {
            director->runFirstScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frame();
        frame();
        return GLTestContext::readViewPixels(view);
    }

    CCEAGLView* view = nullptr;
    Director* director = nullptr;
};

}  // namespace test
}  // namespace engine
