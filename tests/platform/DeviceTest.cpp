/*
 * Tests the platform Device layer. Accelerometer samples travel from the host motion manager
 * through CCAccelerometerDispatcher to an EventListenerAcceleration on the Director's event
 * dispatcher, with x and y remapped for the interface orientation. Text is measured and rendered
 * into premultiplied RGBA bitmaps, with checks on size, alignment, stroke, font lookup and failure
 * results. The fixtures extend DirectorFixture and restore the shared application, accelerometer
 * and font-engine state in TearDown.
 */
#include "engine/platform/ios/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/platform/ios/CCAccelerometerDispatcher.h"
#include "host/app/Application.h"
#include "host/app/RunLoop.h"
#include "host/input/MotionManager.h"
#include "host/text/FontEngine.h"
#include "host/text/TextLayout.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using test::DirectorFixture;

// --- Accelerometer ---

class DeviceAccelerometer : public DirectorFixture {
protected:
    // Dispatch is enabled explicitly and the listener is added at priority 1. Each acceleration
    // event copies its sample into samples.
    void SetUp() override {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setDispatchEnabled(true);
        _listener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event*) { samples.push_back(*acceleration); });
        dispatcher->addListenerWithPriority(_listener, 1);
    }
    // Undoes what the tests change (accelerometer on, orientation, the listener) before the base
    // teardown runs.
    void TearDown() override {
        Device::setAccelerometerEnabled(false);
        host::Application::sharedApplication().setStatusBarOrientation(
            host::InterfaceOrientation::Portrait);
        Director::getInstance()->getEventDispatcher()->removeListener(_listener);
        DirectorFixture::TearDown();
    }

    std::vector<Acceleration> samples;

private:
    EventListenerAcceleration* _listener = nullptr;
};

TEST_F(DeviceAccelerometer, SamplesFollowTheInterfaceOrientation) {
    using Orientation = host::InterfaceOrientation;
    const struct {
        Orientation orientation;
        double x;
        double y;
    } cases[] = {
        {Orientation::Portrait, 0.1, 0.2},
        {Orientation::PortraitUpsideDown, -0.1, -0.2},
        {Orientation::LandscapeRight, -0.2, 0.1},
        {Orientation::LandscapeLeft, 0.2, -0.1},
    };
    // The input is x 0.1, y 0.2, z -0.9 and timestamp 12.5. In each orientation z and the
    // timestamp pass through unchanged while x and y are swapped or negated. For example,
    // LandscapeRight gives (-y, x) = (-0.2, 0.1) and PortraitUpsideDown gives (-x, -y).
    const host::AccelerometerData data{0.1, 0.2, -0.9, 12.5};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        samples.clear();
        host::Application::sharedApplication().setStatusBarOrientation(c.orientation);
        CCAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(&data);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_DOUBLE_EQ(samples[0].x, c.x);
        EXPECT_DOUBLE_EQ(samples[0].y, c.y);
        EXPECT_DOUBLE_EQ(samples[0].z, -0.9);
        EXPECT_DOUBLE_EQ(samples[0].timestamp, 12.5);
    }

    samples.clear();
    // A null sample still dispatches one event, with zeroed values.
    CCAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(nullptr);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].x, 0.0);
    EXPECT_EQ(samples[0].z, 0.0);
    EXPECT_EQ(samples[0].timestamp, 0.0);
}

// While the accelerometer is disabled, injected samples are dropped. Once it is enabled, they are
// queued and delivered only when the main run loop runs a refresh.
TEST_F(DeviceAccelerometer, InjectedSamplesArriveOnTheMainRunLoopOnlyWhileEnabled) {
    host::MotionManager::inject(0.5, 0.0, 0.0, 1.0);
    host::RunLoop::main().runOneRefresh();
    EXPECT_TRUE(samples.empty());

    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(0.05f);
    host::MotionManager::inject(0.5, 0.25, -1.0, 2.0);
    EXPECT_TRUE(samples.empty());  // queued, not yet run
    host::RunLoop::main().runOneRefresh();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_DOUBLE_EQ(samples[0].y, 0.25);
    EXPECT_DOUBLE_EQ(samples[0].timestamp, 2.0);

    // After disabling, further injections deliver nothing even after a refresh.
    Device::setAccelerometerEnabled(false);
    host::MotionManager::inject(0.5, 0.0, 0.0, 3.0);
    host::RunLoop::main().runOneRefresh();
    EXPECT_EQ(samples.size(), 1u);
}

// An orientation outside the mapping ends the process with the message "unknow orientation".
// Setting it inside the death statement confines the change to the child process.
TEST(DeviceAccelerometerDeathTest, UnknownOrientationEndsTheProcess) {
    const host::AccelerometerData data{0.1, 0.2, -0.9, 0};
    EXPECT_DEATH(
        {
            host::Application::sharedApplication().setStatusBarOrientation(
                host::InterfaceOrientation::Unknown);
            CCAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(&data);
        },
        "unknow orientation");
}

// --- Text ---

/// Renders text; the bitmap's pixels and size, or empty.
struct Rendered {
    ByteBuffer bytes;
    // width and height start at -1 and premultiplied at false, so tests can tell whether
    // renderTextToBitmap wrote them.
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    // Points at the RGBA bytes of pixel (x, y), with rows of width pixels at 4 bytes each. There
    // is no bounds check.
    const unsigned char* at(int x, int y) const { return bytes.getBytes() + (y * width + x) * 4; }
    /// The box of the pixels with any alpha: left, top, right, bottom (inclusive).
    std::vector<int> inkBox() const {
        // The box starts inverted (left = width, top = height, right = bottom = -1), so the first
        // inked pixel sets all four values. A blank bitmap returns the inverted box.
        std::vector<int> box{width, height, -1, -1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y)[3] != 0) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                           std::max(box[3], y)};
                }
            }
        }
        return box;
    }
};

// renderTextToBitmap returns the bytes and fills width, height and premultiplied through
// references. CENTER is the default alignment.
Rendered render(const char* text, const FontDefinition& definition,
                Device::TextAlign align = Device::TextAlign::CENTER) {
    Rendered out;
    out.bytes = Device::renderTextToBitmap(text, definition, align, out.width, out.height,
                                           out.premultiplied);
    return out;
}

// A definition that differs from the defaults only in font name and size.
FontDefinition definition(int fontSize) {
    FontDefinition def;
    def.fontName = "Helvetica";
    def.fontSize = fontSize;
    return def;
}

// Measures with the shared system font at the given size, never a named font. The default Size()
// constraint gives the single-line size in the test below.
Size measured(const char* text, int fontSize, const Size& constraint = Size()) {
    return Device::measureText(text, *host::FontEngine::shared().systemFontOfSize(fontSize),
                               constraint);
}

class DeviceText : public DirectorFixture {
protected:
    // Resets the system font path after tests that point it at a missing file.
    void TearDown() override {
        host::FontEngine::shared().setSystemFontPath("");
        DirectorFixture::TearDown();
    }
};

TEST(FontDefinition, FreshDefinitionHasTheDefaults) {
    const FontDefinition def;
    EXPECT_EQ(def.fontName, "");
    EXPECT_EQ(def.fontSize, 0);
    EXPECT_EQ(def.alignment, TextHAlignment::CENTER);
    EXPECT_EQ(def.vertAlignment, TextVAlignment::TOP);
    EXPECT_TRUE(def.dimensions.equals(Size(0, 0)));
    EXPECT_EQ(def.fontFillColor, Color3B::WHITE);
    EXPECT_EQ(def.fontAlpha, 255);
    EXPECT_FALSE(def.shadowEnabled);
    EXPECT_TRUE(def.shadowOffset.equals(Size(0, 0)));
    EXPECT_EQ(def.shadowBlur, 0.0f);
    EXPECT_EQ(def.shadowOpacity, 0.0f);
    EXPECT_FALSE(def.strokeEnabled);
    EXPECT_EQ(def.strokeColor, Color3B::BLACK);
    EXPECT_EQ(def.strokeAlpha, 255);
    EXPECT_EQ(def.strokeSize, 0.0f);
}

// Width and height are rounded up to whole numbers. A width limit 5 below the single-line width
// wraps the text to two lines, while the height limit of 3 does not cut them. Null or empty text
// measures 0 by 0.
TEST_F(DeviceText, MeasuringRoundsUpAndWrapsInsideTheWidthOnly) {
    const Size one = measured("Score 12", 24);
    const host::TextFont font = *host::FontEngine::shared().systemFontOfSize(24);
    EXPECT_EQ(one.width, std::ceil(host::TextLayout::make("Score 12", font, 0).getSize().width));
    EXPECT_EQ(one.height, std::ceil(font.getLineHeight()));
    EXPECT_EQ(one.width, std::floor(one.width));

    const Size wrapped = measured("Score 12", 24, Size(one.width - 5, 3));
    EXPECT_LT(wrapped.width, one.width);
    EXPECT_EQ(wrapped.height, std::ceil(2 * font.getLineHeight()));
    EXPECT_TRUE(measured(nullptr, 24).equals(Size(0, 0)));
    EXPECT_TRUE(measured("", 24).equals(Size(0, 0)));
}

// Without dimensions, the bitmap takes the integer text size. Given dimensions are truncated
// (300.7 becomes 300), and narrower ones wrap the text. An enabled stroke adds its size rounded up
// on each side: 1.5 adds 2 per side (+4) and 3 adds 3 per side (+6). Negative and NaN dimensions
// are ignored.
TEST_F(DeviceText, BitmapSizesFollowTheTextTheDimensionsAndTheStroke) {
    const Size text = measured("Best 42", 30);
    const struct Case {
        const char* name;
        Size dimensions;
        bool stroke;
        float strokeSize;
        int width;
        int height;
    } cases[] = {
        {"the text's size", Size(0, 0), false, 0, int(text.width), int(text.height)},
        {"wider and taller", Size(300.7f, 100.9f), false, 0, 300, 100},
        {"narrower wraps; the box keeps its width, the lines their height",
         Size(text.width - 1, text.height - 1), false, 0, int(text.width) - 1,
         int(measured("Best\n42", 30).height)},
        {"stroke 1.5 pads 2 on each side", Size(0, 0), true, 1.5f, int(text.width) + 4,
         int(text.height) + 4},
        {"stroke padding adds to the dimensions", Size(300, 100), true, 3, 306, 106},
        {"a stroke that is off pads nothing", Size(0, 0), false, 5, int(text.width),
         int(text.height)},
        {"negative and NaN dimensions count as 0",
         Size(-40, std::numeric_limits<float>::quiet_NaN()), false, 0, int(text.width),
         int(text.height)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontDefinition def = definition(30);
        def.dimensions = c.dimensions;
        def.strokeEnabled = c.stroke;
        def.strokeSize = c.strokeSize;
        const Rendered out = render("Best 42", def);
        ASSERT_FALSE(out.bytes.isNull());
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        // 4 bytes per pixel, with no row padding.
        EXPECT_EQ(out.bytes.getSize(), ssize_t(c.width) * c.height * 4);
        EXPECT_TRUE(out.premultiplied);
    }
}

TEST_F(DeviceText, TextIsPlacedInsideLargerDimensionsByTheAlignmentCode) {
    using Align = Device::TextAlign;
    const Size text = measured("Go", 40);
    FontDefinition def = definition(40);
    def.dimensions = Size(400, 200);
    // Slack is the room left around the measured text. A centred placement takes half of it and
    // the far edge all of it.
    const int slackX = 400 - int(text.width);
    const int slackY = 200 - int(text.height);

    const struct Case {
        Align align;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 top, 1 centre, 2 bottom
    } cases[] = {
        {Align::TOP_LEFT, 0, 0},    {Align::TOP, 1, 0},    {Align::TOP_RIGHT, 2, 0},
        {Align::LEFT, 0, 1},        {Align::CENTER, 1, 1}, {Align::RIGHT, 2, 1},
        {Align::BOTTOM_LEFT, 0, 2}, {Align::BOTTOM, 1, 2}, {Align::BOTTOM_RIGHT, 2, 2},
    };
    const Rendered reference = render("Go", definition(40), Align::TOP_LEFT);
    const std::vector<int> inkAtOrigin = reference.inkBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const Rendered out = render("Go", def, c.align);
        ASSERT_EQ(out.width, 400);
        ASSERT_EQ(out.height, 200);
        const std::vector<int> ink = out.inkBox();
        // Where the text's own box starts, from the ink's place against an unpadded render.
        const int x = ink[0] - inkAtOrigin[0];
        const int y = ink[1] - inkAtOrigin[1];
        // x may be off by up to 1.5 pixels. y must equal the integer-divided half of the slack, so
        // an odd slack rounds down.
        EXPECT_NEAR(x, c.column * slackX / 2.0, 1.5);
        EXPECT_EQ(y, c.row * slackY / 2);
    }
}

// With a red fill at alpha 128, every pixel has red equal to alpha and no green or blue, peaking
// at 128. With a 4-pixel blue stroke the bitmap grows by 8. Each colour stays at most alpha, and
// both fully opaque blue edge pixels and red core pixels appear, so the fill lies over the stroke.
TEST_F(DeviceText, PixelsArePremultipliedWithTheFillUnderlaidByTheStroke) {
    FontDefinition def = definition(40);
    def.fontFillColor = Color3B(255, 0, 0);
    def.fontAlpha = 128;
    const Rendered fill = render("Hi", def);
    ASSERT_FALSE(fill.bytes.isNull());
    int maxAlpha = 0;
    for (int i = 0; i < fill.width * fill.height; ++i) {
        const unsigned char* p = fill.bytes.getBytes() + i * 4;
        ASSERT_EQ(p[0], p[3]);
        ASSERT_EQ(p[1], 0);
        ASSERT_EQ(p[2], 0);
        maxAlpha = std::max<int>(maxAlpha, p[3]);
    }
    EXPECT_EQ(maxAlpha, 128);

    def.fontAlpha = 255;
    def.strokeEnabled = true;
    def.strokeSize = 4;
    def.strokeColor = Color3B(0, 0, 255);
    const Rendered stroked = render("Hi", def);
    ASSERT_EQ(stroked.width, fill.width + 8);
    bool blueEdge = false;
    bool redCore = false;
    for (int i = 0; i < stroked.width * stroked.height; ++i) {
        const unsigned char* p = stroked.bytes.getBytes() + i * 4;
        ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]);
        blueEdge |= p[2] == 255 && p[3] == 255;
        redCore |= p[0] == 255 && p[3] == 255;
    }
    EXPECT_TRUE(blueEdge);
    EXPECT_TRUE(redCore);
}

TEST_F(DeviceText, FontsComeFromTheBundleByNameOrPathElseTheSystemFont) {
    // Copies a font file from the host into the test bundle as Fonts/Fancy.ttf. If the file cannot
    // be opened, the copy is empty.
    std::ifstream serif("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
    bundle.writeFile("Fonts/Fancy.ttf", std::string((std::istreambuf_iterator<char>(serif)),
                                                    std::istreambuf_iterator<char>()));
    const Rendered system = render("Hello", definition(24));
    ASSERT_FALSE(system.bytes.isNull());

    FontDefinition def = definition(24);
    def.fontName = "NoSuchFont";
    // An unknown name falls back to the system font, byte for byte.
    const Rendered fallback = render("Hello", def);
    ASSERT_EQ(fallback.bytes.getSize(), system.bytes.getSize());
    EXPECT_TRUE(std::equal(system.bytes.getBytes(),
                           system.bytes.getBytes() + system.bytes.getSize(),
                           fallback.bytes.getBytes()));

    // The bundle font by bare name, the same file by a path in different letter case, and a family
    // name must each render differently from the system font.
    for (const char* name : {"Fancy", "fonts/Fancy.ttf", "DejaVu Serif"}) {
        SCOPED_TRACE(name);
        def.fontName = name;
        const Rendered fancy = render("Hello", def);
        ASSERT_FALSE(fancy.bytes.isNull());
        // A width difference short-circuits the check before the bytes are compared.
        EXPECT_TRUE(fancy.width != system.width ||
                    !std::equal(system.bytes.getBytes(),
                                system.bytes.getBytes() + system.bytes.getSize(),
                                fancy.bytes.getBytes()));
    }
}

// Each failure returns a null buffer and leaves width, height and premultiplied at their starting
// -1, -1 and false.
TEST_F(DeviceText, FailuresGiveNoBytesAndLeaveTheOutputsAlone) {
    FontDefinition tooWide = definition(20);
    tooWide.dimensions = Size(70000, 10);
    FontDefinition noSize = definition(0);
    FontDefinition hugeStroke = definition(20);
    hugeStroke.strokeEnabled = true;
    hugeStroke.strokeSize = 1.0e30f;
    const struct Case {
        const char* name;
        const char* text;
        FontDefinition def;
    } cases[] = {
        {"null text", nullptr, definition(20)},
        {"empty text without dimensions", "", definition(20)},
        {"font size 0", "Hi", noSize},
        {"wider than 65535", "Hi", tooWide},
        {"stroke beyond any bitmap", "Hi", hugeStroke},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered out;
        out.bytes = Device::renderTextToBitmap(c.text, c.def, Device::TextAlign::CENTER, out.width,
                                               out.height, out.premultiplied);
        EXPECT_TRUE(out.bytes.isNull());
        EXPECT_EQ(out.width, -1);
        EXPECT_EQ(out.height, -1);
        EXPECT_FALSE(out.premultiplied);
    }

    FontDefinition withBox = definition(20);
    withBox.dimensions = Size(10, 10);
    // Empty text with dimensions is not a failure.
    EXPECT_FALSE(render("", withBox).bytes.isNull());  // an empty box of the given size

    // A system font path that cannot be opened makes rendering fail.
    host::FontEngine::shared().setSystemFontPath("/nonexistent/system.ttf");
    EXPECT_TRUE(render("Hi", definition(20)).bytes.isNull());
}

// Runs 60 rounds of random bytes up to 39 long, with varying font sizes, widths and strokes, from
// a fixed seed so every run is the same. A zero byte ends the C string early. Success must give
// exactly width × height × 4 bytes, and failure must give a null buffer.
TEST_F(DeviceText, AnyTextBytesRenderOrFailCleanly) {
    std::mt19937 random(108);
    for (int round = 0; round < 60; ++round) {
        std::string text(random() % 40, '\0');
        for (char& c : text) {
            c = static_cast<char>(random());
        }
        FontDefinition def = definition(12 + round % 20);
        def.dimensions = Size(static_cast<float>(random() % 120), 0);
        def.strokeEnabled = round % 3 == 0;
        def.strokeSize = 2;
        const Rendered out = render(text.c_str(), def);
        if (!out.bytes.isNull()) {
            EXPECT_EQ(out.bytes.getSize(), ssize_t(out.width) * out.height * 4);
        }
    }
}

}  // namespace
}  // namespace engine
