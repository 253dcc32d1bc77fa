#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/FpsDigitsImage.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/app/Clock.h"
#include "host/app/RunLoop.h"
#include "host/gl/PixelImage.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

class DirectorStatsTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        start();
    }

    // A Director showing its statistics over an empty scene, in a view of its own.
    void start() {
        view = gl.createView(240, 100, 1);
        ASSERT_NE(view, nullptr);
        director = Director::getInstance();
        director->setGLView(GLViewImpl::createWithEAGLView(view));
        director->setDisplayStats(true);
        scene = Scene::create();
        director->runFirstScene(scene);
    }

    void frames(int count) { host::RunLoop::main().runRefreshes(count); }

    CCEAGLView* view = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
};

/// One channel of a texel of the digit image as the 4-bit texture holds it; the image's clear
/// last row past its right end (where a space samples).
int digitTexel(const Image& digits, int x, int y, int channel) {
    if (x < 0 || x >= digits.getWidth() || y < 0 || y >= digits.getHeight()) {
        return 0;
    }
    return (digits.getData()[(y * digits.getWidth() + x) * 4 + channel] >> 4) * 17;
}

/// Compares the middle rows of a label's cells (those no other statistics label covers) with
/// the digit image's cells of its text, allowing the filter a texel's reach; answers the count
/// of painted pixels seen.
int expectCellsShown(const host::PixelImage& shot, const Image& digits, const LabelAtlas* label) {
    const std::string& text = label->getString();
    const int y0 = static_cast<int>(label->getPositionY());
    int painted = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cell = static_cast<unsigned char>(text[i] - '.');
        for (int py = 10; py <= 20; ++py) {
            for (int px = 0; px < 12; ++px) {
                const int up = y0 + 31 - py;
                const std::uint8_t* p =
                    shot.pixel(static_cast<int>(i) * 12 + px, shot.height - 1 - up);
                for (int c = 0; c < 3; ++c) {
                    int low = 255;
                    int high = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int x = cell * 12 + px;
                            const int v =
                                x < digits.getWidth() ? digitTexel(digits, x + dx, py + dy, c) : 0;
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                    }
                    EXPECT_GE(p[c] + 20, low)
                        << "'" << text << "' letter " << i << " at " << px << "," << py;
                    EXPECT_LE(p[c], high + 20)
                        << "'" << text << "' letter " << i << " at " << px << "," << py;
                }
                painted += p[0] > 128 ? 1 : 0;
            }
        }
    }
    return painted;
}

TEST_F(DirectorStatsTest, ThreeLabelsShowTheRateAndTheScenesDrawing) {
    frames(3);
    LabelAtlas* fps = director->getFPSLabel();
    LabelAtlas* batches = director->getDrawnBatchesLabel();
    LabelAtlas* vertices = director->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(batches, nullptr);
    ASSERT_NE(vertices, nullptr);
    // The rate waits for more than 0.1 s; the counts show at once, even an empty scene's.
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(batches->getString(), "GL calls:     0");
    EXPECT_EQ(vertices->getString(), "GL verts:     0");
    EXPECT_EQ(fps->getPositionY(), 0);
    EXPECT_EQ(batches->getPositionY(), 22);
    EXPECT_EQ(vertices->getPositionY(), 44);

    // Only the scene is counted, not the labels.
    Sprite* sprite = Sprite::createWithTexture(
        test::textureFromPixels(std::vector<unsigned char>(8 * 8 * 4, 255), 8, 8, true));
    sprite->setPosition(220, 80);
    scene->addChild(sprite);
    frames(10);
    EXPECT_EQ(batches->getString(), "GL calls:     1");
    EXPECT_EQ(vertices->getString(), "GL verts:     6");
    EXPECT_TRUE(std::regex_match(fps->getString(), std::regex(R"(\d+\.\d / \d+\.\d{3})")))
        << fps->getString();

    // The frame as a PNG file, read back cell by cell.
    host::PixelImage shot = GLTestContext::readViewPixels(view);
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) {
        shot.rgba[i] = 255;
    }
    const std::string path = bundle.path("stats.png");
    ASSERT_TRUE(host::writePng(shot, path));
    Image* read = new Image();
    ASSERT_TRUE(read->initWithImageFile(path));
    host::PixelImage reread{
        read->getWidth(), read->getHeight(),
        std::vector<std::uint8_t>(read->getData(), read->getData() + read->getDataLen())};
    read->release();

    Image* digits = new Image();
    ASSERT_TRUE(
        digits->initWithImageData(fpsDigitsImage, static_cast<ssize_t>(fpsDigitsImageSize())));
    EXPECT_EQ(digits->getWidth(), 999);
    EXPECT_EQ(digits->getHeight(), 54);
    for (const LabelAtlas* label : {fps, batches, vertices}) {
        EXPECT_GT(expectCellsShown(reread, *digits, label), 20) << label->getString();
    }
    digits->release();
}

// A reset or a restart lets the labels go with everything else; once a scene runs again they are
// built afresh and drawn, whether the call came inside a frame or outside one.
TEST_F(DirectorStatsTest, TheLabelsAreDrawnAgainWhenASceneRunsAfterAResetOrRestart) {
    struct Call {
        const char* name;
        std::function<void(Director*)> call;
    };
    const std::vector<Call> calls = {
        {"reset", [](Director* d) { d->reset(); }},
        {"restart", [](Director* d) { d->restart(); }},
    };
    const auto digits = RefPtr<Image>::adopt(new Image());
    ASSERT_TRUE(
        digits->initWithImageData(fpsDigitsImage, static_cast<ssize_t>(fpsDigitsImageSize())));
    for (const Call& c : calls) {
        for (const bool insideAFrame : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (insideAFrame ? " inside a frame" : " outside one"));
            frames(2);
            ASSERT_NE(director->getFPSLabel(), nullptr);

            Director* const d = director;
            const std::function<void()> startOver = [d, &c] {
                c.call(d);
                d->runFirstScene(Scene::create());
                d->startAnimation();
            };
            if (insideAFrame) {
                // Posted work runs in the next frame's scheduler update.
                d->getScheduler()->runOnMainThread(startOver);
                frames(1);
            } else {
                startOver();
            }
            frames(3);

            ASSERT_TRUE(director->isDisplayStats());
            const host::PixelImage shot = GLTestContext::readViewPixels(view);
            for (const LabelAtlas* label :
                 {director->getFPSLabel(), director->getDrawnBatchesLabel(),
                  director->getDrawnVerticesLabel()}) {
                ASSERT_NE(label, nullptr);
                EXPECT_GT(expectCellsShown(shot, *digits, label), 20) << label->getString();
            }
        }
    }
}

TEST_F(DirectorStatsTest, ANewContentScaleRebuildsTheLabelsWithTheirTexts) {
    frames(12);
    const std::string rate = director->getFPSLabel()->getString();
    ASSERT_NE(rate, "00.0");
    director->setContentScaleFactor(2);
    frames(1);
    LabelAtlas* fps = director->getFPSLabel();
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->getString(), rate);
    EXPECT_EQ(fps->getScale(), 0.5f);
    // The grid is measured in pixels of the image at any scale.
    EXPECT_EQ(fps->getItemsPerRow(), 83);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPositionY(), 11);
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPositionY(), 22);

    director->setDisplayStats(false);
    frames(1);
    EXPECT_EQ(director->getFPSLabel(), fps);
}

TEST_F(DirectorStatsTest, ANewDirectorAfterAPurgeStartsItsSmoothedFiguresAfresh) {
    frames(1);
    const float firstRate = director->getFrameRate();
    const float firstFrameTime = director->getSecondsPerFrame();

    // Frames that take a tenth of a second inside them move both smoothed figures away.
    director->getScheduler()->schedulePerFrame([](float) { host::Clock::advanceRefreshes(6); },
                                               this, 0, false);
    frames(5);
    ASSERT_NE(director->getFrameRate(), firstRate);
    ASSERT_NE(director->getSecondsPerFrame(), firstFrameTime);

    director->end();
    director->mainLoop();
    ASSERT_EQ(Director::getExistingInstance(), nullptr);
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();

    start();
    frames(1);
    EXPECT_EQ(director->getFrameRate(), firstRate);
    EXPECT_EQ(director->getSecondsPerFrame(), firstFrameTime);
}

}  // namespace
}  // namespace engine
