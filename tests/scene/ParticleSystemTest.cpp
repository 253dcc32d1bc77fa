/*
 * Tests a quad-based particle emitter that is loaded from property lists written on the fly into
 * the fixture's file bundle. Entries maps each plist key to a finished value fragment: gravityList
 * gives a base emitter that each test edits, xml wraps the map into a plist, and make writes it
 * under a chosen name and loads it. The suites then cover emission timing, rejection of malformed
 * lists, the per-update particle loop and removal, the corner, colour and texture data written
 * into each quad, GL buffer sizes with and without vertex array objects, and whole frames drawn
 * and read back. Each SetUp reseeds std::rand so that runs repeat.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/gl/PixelImage.h"
#include "tests/renderer/TextureFixture.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/PackedText.h"

namespace engine {
namespace {

// ---- particle lists written by the tests ----

using Entries = std::map<std::string, std::string>;

// Seventeen significant digits are enough for a double to read back unchanged, so fractions such
// as 0.8 or 770.9 reach the parser exactly as the test states them.
std::string real(double value) {
    std::ostringstream text;
    text.precision(17);
    text << "<real>" << value << "</real>";
    return text.str();
}

std::string integer(long long value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// The value is inserted without escaping, so it must not contain markup characters.
std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}

// Entries is a std::map, so the keys come out sorted and the dict's order never depends on the
// order in which a test set them. Each value is already a complete fragment from real, integer or
// text.
std::string xml(const Entries& entries) {
    std::string body;
    for (const auto& entry : entries) {
        body += "<key>" + entry.first + "</key>" + entry.second;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

// A gravity emitter of 50 white particles of size 10 that live 2 seconds, stand still, and
// are drawn with "dot.png" premultiplied.
Entries gravityList() {
    // Blend source 1 and destination 771 are GL_ONE and GL_ONE_MINUS_SRC_ALPHA, the premultiplied
    // pair. A count of 50 with a 2 s life gives an emission rate of 50 / 2 = 25 per second, and
    // many tests rely on that rate.
    Entries entries = {
        {"maxParticles", integer(50)},
        {"particleLifespan", real(2)},
        {"duration", real(-1)},
        {"emitterType", integer(0)},
        {"blendFuncSource", integer(1)},
        {"blendFuncDestination", integer(771)},
        {"startParticleSize", real(10)},
        {"finishParticleSize", real(10)},
        {"textureFileName", text("dot.png")},
    };
    // Start and finish colours are both opaque white, so a particle's colour never changes over
    // its life and the frame tests can look for plain white pixels.
    for (const char* channel : {"Red", "Green", "Blue", "Alpha"}) {
        entries[std::string("startColor") + channel] = real(1);
        entries[std::string("finishColor") + channel] = real(1);
    }
    return entries;
}

// A 2 × 2 (or larger) PNG of one colour.
test::Bytes pngOf(unsigned int side, unsigned char red = 255) {
    test::PngContents png;
    png.width = side;
    png.height = side;
    // PNG colour type 6 is RGBA, so each pixel is four bytes: the given red, no green or blue, and
    // full alpha. side × side pixels are appended in row order.
    png.colorType = 6;
    for (unsigned int i = 0; i < side * side; ++i) {
        png.rows.insert(png.rows.end(), {red, 0, 0, 255});
    }
    return test::encodePng(png);
}

std::string embedded(const test::Bytes& packed) {
    // The bytes are passed in already compressed; base64 turns them into a string entry, the form
    // textureImageData takes.
    return text(test::base64Encode(packed));
}

::testing::AssertionResult near(const Vec2& actual, const Vec2& expected) {
    // Both axes must lie within 1e-3. On failure the message prints both points, so the wrong case
    // can be read from the log.
    if (std::abs(actual.x - expected.x) < 1e-3f && std::abs(actual.y - expected.y) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << actual.x << ", " << actual.y << "), expected (" << expected.x << ", "
           << expected.y << ")";
}

Vec2 quadCentre(const V3F_C4B_T2F_Quad& quad) {
    // Returns the midpoint of the bottom-left to top-right diagonal, which is the centre of the
    // quad whatever its rotation.
    return Vec2((quad.bl.vertices.x + quad.tr.vertices.x) / 2,
                (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
}

class ParticleTest : public test::TextureFixture {
protected:
    void SetUp() override {
        TextureFixture::SetUp();
        // Every test starts with a 1×1 white dot.png, the texture named by gravityList.
        test::writeWhitePng(bundle, "dot.png", 1, 1);
        std::srand(1);
    }

    void TearDown() override {
        // Restores the content scale on the shared Director, because the texture coordinate test
        // changes it and a later test would otherwise measure scaled rectangles.
        Director::getInstance()->setContentScaleFactor(1);
        TextureFixture::TearDown();
    }

    ParticleSystemQuad* make(const Entries& entries, const std::string& name = "p.plist") {
        // Overwrites any earlier file with the same name, so a test may load several lists under
        // "p.plist" in turn. Returns whatever create returns, which is null when the list is
        // rejected.
        bundle.writeFile(name, xml(entries));
        return ParticleSystemQuad::create(name);
    }
};

// ---- emission ----

using ParticleEmission = ParticleTest;

TEST_F(ParticleEmission, FirstUpdateEmitsAtTheRateAndKeepsTheRemainder) {
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    // At 25 per second a particle is due every 0.04 s. An update of 0.1 s therefore emits two and
    // banks the 0.02 s left over in the emit counter for the next update.
    EXPECT_FLOAT_EQ(emitter->getEmissionRate(), 25);
    emitter->update(0.1f);
    // 0.1 > 0.04 twice.
    EXPECT_EQ(emitter->getParticleCount(), 2);
    EXPECT_NEAR(emitter->getEmitCounter(), 0.02f, 1e-5f);
}

TEST_F(ParticleEmission, AFullEmitterBanksNoTime) {
    // Two particles of a long life, added by hand: the emitter of two is full, that of three not.
    for (int capacity : {2, 3}) {
        Entries list = gravityList();
        list["maxParticles"] = integer(capacity);
        list["particleLifespan"] = real(10);
        ParticleSystemQuad* emitter = make(list);
        ASSERT_NE(emitter, nullptr);
        EXPECT_TRUE(emitter->addParticle());
        EXPECT_TRUE(emitter->addParticle());
        if (capacity == 2) {
            EXPECT_FALSE(emitter->addParticle());
        }
        // With a 10 s life the rate is capacity / 10. For a capacity of three that is 0.3 per
        // second, so the next particle is due only after about 3.3 s and the whole second is
        // banked. For a capacity of two the emitter is already full and the counter stays at zero.
        emitter->update(1);
        EXPECT_EQ(emitter->getParticleCount(), 2);
        EXPECT_NEAR(emitter->getEmitCounter(), capacity == 2 ? 0.0f : 1.0f, 1e-6f) << capacity;
    }
}

TEST_F(ParticleEmission, DurationStopsEmissionAndMinusOneNever) {
    struct Case {
        float duration;
        std::vector<float> steps;
        bool active;
        float elapsed;
    };
    // 0.3 + 0.1 = 0.4 is still short of 0.5. 0.3 + 0.3 passes it, so the emitter stops and elapsed
    // is held at the duration, 0.5 rather than 0.6. With -1, a hundred steps of 0.1 run for 10 s
    // and the emitter is still active. A lifespan of 100 keeps every particle alive, so deaths do
    // not disturb the counts.
    const Case cases[] = {
        {0.5f, {0.3f, 0.1f}, true, 0.4f},
        {0.5f, {0.3f, 0.3f}, false, 0.5f},
        {-1.0f, std::vector<float>(100, 0.1f), true, 10.0f},
    };
    for (const Case& c : cases) {
        Entries list = gravityList();
        list["duration"] = real(c.duration);
        list["particleLifespan"] = real(100);
        ParticleSystemQuad* emitter = make(list);
        ASSERT_NE(emitter, nullptr);
        for (float step : c.steps) {
            emitter->update(step);
        }
        EXPECT_EQ(emitter->isActive(), c.active) << c.duration;
        EXPECT_NEAR(emitter->getElapsed(), c.elapsed, 1e-4f) << c.duration;
        // A stopped emitter has its counter cleared and adds nothing on a further update. Its
        // particles still have about 100 s to live, so the count stays unchanged.
        if (!c.active) {
            EXPECT_EQ(emitter->getEmitCounter(), 0.0f);
            const int count = emitter->getParticleCount();
            emitter->update(1);
            EXPECT_EQ(emitter->getParticleCount(), count) << "a stopped emitter emitted";
        }
    }
}

TEST_F(ParticleEmission, ResetKillsTheLiveParticlesAtTheNextUpdate) {
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    emitter->addParticle();
    emitter->addParticle();
    emitter->update(0.01f);
    ASSERT_EQ(emitter->getParticleCount(), 2);
    // resetSystem leaves the count as it is. The next update removes the two particles, even an
    // update of zero time, and the emitter stays active after that.
    emitter->resetSystem();
    EXPECT_EQ(emitter->getParticleCount(), 2);
    emitter->update(0);
    EXPECT_EQ(emitter->getParticleCount(), 0);
    EXPECT_TRUE(emitter->isActive());
}

// An emitter whose own onEnter callback takes it out again, with cleanup or without, has exited,
// and its exit took its update away: nothing schedules it after that, so resumed by hand it
// still emits nothing.
TEST_F(ParticleEmission, AnEmitterTakenOutByItsOwnEntryHasNoUpdate) {
    for (const bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        const RefPtr<Node> root(Node::create());
        // The root is entered first, so addChild enters the emitter at once and its callback runs
        // inside addChild.
        root->onEnter();
        const RefPtr<ParticleSystemQuad> emitter(make(gravityList()));
        ASSERT_NE(emitter, nullptr);
        ParticleSystemQuad* const self = emitter.get();
        // The callback clears itself before removing the emitter, so it runs only once. It
        // captures a raw pointer, and the RefPtr keeps the emitter alive after it has left the
        // root.
        emitter->setOnEnterCallback([self, cleanup] {
            self->setOnEnterCallback(nullptr);
            self->removeFromParentAndCleanup(cleanup);
        });
        root->addChild(emitter.get());
        EXPECT_EQ(emitter->getParent(), nullptr);
        EXPECT_FALSE(emitter->isRunning());

        emitter->resume();
        // The Director's scheduler is stepped by hand. A still-scheduled update of 0.1 s would
        // emit two particles at 25 per second.
        Director::getInstance()->getScheduler()->update(0.1f);
        EXPECT_EQ(emitter->getParticleCount(), 0);
        // The root exits so that the next case starts with a fresh root.
        root->onExit();
    }
}

// ---- loading ----

using ParticleLoading = ParticleTest;

TEST_F(ParticleLoading, ListsThatDescribeNoEmitterGiveNullWithALogLine) {
    const test::Bytes png = pngOf(2);
    test::Bytes truncated = test::gzipPack(png);
    // Half of a gzip stream, so inflating it runs out of data.
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* label;
        std::string key;
        std::string value;  // empty: the key is removed
    };
    // Each case edits one key of a list with no texture file name, so the list is accepted or
    // rejected on that key alone. The cases reject an emitter type other than 0 or 1, and a count
    // below zero or above kMaxParticles, whether written as an integer or as a real. They also
    // reject image data that fails base64, fails to inflate, is an uncompressed PNG, or inflates
    // to something that is not an image.
    const Case cases[] = {
        {"emitter type 2", "emitterType", integer(2)},
        {"emitter type -1", "emitterType", integer(-1)},
        {"negative count", "maxParticles", integer(-1)},
        {"count above the quads' reach", "maxParticles", integer(16385)},
        {"huge count", "maxParticles", integer(2147483647)},
        {"huge real count", "maxParticles", real(1e300)},
        {"no Base64", "textureImageData", text("!!!!")},
        {"a stream of nothing", "textureImageData", text("AAAA")},
        {"truncated gzip", "textureImageData", embedded(truncated)},
        {"an image packed raw", "textureImageData", embedded(png)},
        {"zlib of no image", "textureImageData",
         embedded(test::zlibPack(test::Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm'}))},
    };
    for (const Case& c : cases) {
        Entries list = gravityList();
        list.erase("textureFileName");
        list[c.key] = c.value;
        // Stdout is captured so the test can check that the log line names the rejected list,
        // "p.plist".
        testing::internal::CaptureStdout();
        EXPECT_EQ(make(list), nullptr) << c.label;
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("p.plist"), std::string::npos) << c.label << ": " << log;
    }

    // These files are not a dict plist: plain text, a plist whose root is an array, and an empty
    // file.
    const std::pair<const char*, std::string> files[] = {
        {"not XML", "particles"},
        {"an array", "<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
        {"empty", ""},
    };
    for (const auto& file : files) {
        bundle.writeFile("bad.plist", file.second);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ParticleSystemQuad::create("bad.plist"), nullptr) << file.first;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("bad.plist"), std::string::npos)
            << file.first;
    }
    // A missing file also gives null. Its log is not checked.
    EXPECT_EQ(ParticleSystemQuad::create("absent.plist"), nullptr);
}

TEST_F(ParticleLoading, CountsFromZeroToTheQuadsReachAreKept) {
    struct Case {
        int count;
        int fewest, most;  // particles after one second
    };
    // The rate is count / 2 s. A count of 1 emits one particle every 2 s, so none appear in the
    // first second. kMaxParticles emits about half its count in one second, with a margin of two
    // for rounding in the counter. A count of zero is accepted and never emits.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {ParticleSystem::kMaxParticles, 8190, 8192}};
    for (const Case& c : cases) {
        Entries list = gravityList();
        list["maxParticles"] = integer(c.count);
        ParticleSystemQuad* emitter = make(list);
        ASSERT_NE(emitter, nullptr) << c.count;
        EXPECT_EQ(emitter->getTotalParticles(), c.count);
        emitter->update(1);
        EXPECT_GE(emitter->getParticleCount(), c.fewest) << c.count;
        EXPECT_LE(emitter->getParticleCount(), c.most) << c.count;
    }
}

TEST_F(ParticleLoading, OutOfRangeCountsAreIgnoredBySetTotalParticles) {
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    // Each rejected count leaves the earlier total of 50 in place and writes the rejected value to
    // the log.
    for (int count : {-1, INT_MIN, ParticleSystem::kMaxParticles + 1, INT_MAX}) {
        testing::internal::CaptureStdout();
        emitter->setTotalParticles(count);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(emitter->getTotalParticles(), 50) << count;
        EXPECT_NE(log.find(std::to_string(count)), std::string::npos) << log;
    }
    // Zero is within range and is kept, and an emitter with zero capacity emits nothing.
    emitter->setTotalParticles(0);
    EXPECT_EQ(emitter->getTotalParticles(), 0);
    emitter->update(1);
    EXPECT_EQ(emitter->getParticleCount(), 0);
}

TEST_F(ParticleLoading, DesignedListsReadWholeNumbers) {
    struct Case {
        const char* configName;
        float blendSource;
        float radius;
        float degreesPerSecond;
    };
    // With configName present, reals are read as whole numbers: 770.9 → 770, 100.5 → 100, 10.7 →
    // 10. Without it, the radius and rotation keep their fractions, while the blend source is 770
    // either way.
    const Case cases[] = {
        {"designed", 770, 100, 10},
        {nullptr, 770, 100.5f, 10.7f},
    };
    for (const Case& c : cases) {
        Entries list = gravityList();
        if (c.configName != nullptr) {
            list["configName"] = text(c.configName);
        }
        // Emitter type 1 selects radius mode, where maxRadius gives the start radius (checked by
        // getStartRadius) and minRadius the end radius.
        list["emitterType"] = integer(1);
        list["blendFuncSource"] = real(770.9);
        list["maxRadius"] = real(100.5);
        list["minRadius"] = real(100.5);
        list["rotatePerSecond"] = real(10.7);
        ParticleSystemQuad* emitter = make(list);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->getEmitterMode(), EmitterMode::RADIUS);
        EXPECT_EQ(emitter->getBlendFunc().src, static_cast<GLenum>(c.blendSource));
        EXPECT_FLOAT_EQ(emitter->getStartRadius(), c.radius);
        ASSERT_TRUE(emitter->addParticle());
        EXPECT_FLOAT_EQ(emitter->getParticles()[0].radius, c.radius);
        // Angular speed is stored in radians per second: 10 × 0.017453292 ≈ 0.1745.
        EXPECT_NEAR(emitter->getParticles()[0].angularSpeed, c.degreesPerSecond * 0.017453292f,
                    1e-6f);
    }
}

TEST_F(ParticleLoading, EndValuesOfMinusOneKeepTheStartValue) {
    struct Case {
        const char* label;
        Entries changes;
        float size;
        float radius;
    };
    // Two updates of 0.25 s take a 2 s life a quarter of the way through. A size going from 10 to
    // 0 reaches 10 − 10 × 0.25 = 7.5, and a radius going from 50 to 0 reaches 37.5. An end value
    // of -1 holds the start value, 10 or 50. The gravity cases never read the radius, so their 0
    // is unused.
    const std::vector<Case> cases = {
        {"size -1", {{"finishParticleSize", real(-1)}}, 10, 0},
        {"size 0", {{"finishParticleSize", real(0)}}, 7.5f, 0},
        {"radius -1",
         {{"emitterType", integer(1)}, {"maxRadius", real(50)}, {"minRadius", real(-1)}},
         10,
         50},
        {"radius 0",
         {{"emitterType", integer(1)}, {"maxRadius", real(50)}, {"minRadius", real(0)}},
         10,
         37.5f},
    };
    for (const Case& c : cases) {
        Entries list = gravityList();
        for (const auto& change : c.changes) {
            list[change.first] = change.second;
        }
        ParticleSystemQuad* emitter = make(list);
        ASSERT_NE(emitter, nullptr) << c.label;
        ASSERT_TRUE(emitter->addParticle());
        emitter->update(0.25f);
        emitter->update(0.25f);
        const Particle& particle = emitter->getParticles()[0];
        EXPECT_NEAR(particle.size, c.size, 1e-4f) << c.label;
        if (emitter->getEmitterMode() == EmitterMode::RADIUS) {
            EXPECT_NEAR(particle.radius, c.radius, 1e-4f) << c.label;
        }
    }
}

TEST_F(ParticleLoading, YCoordFlippedMinusOneMirrorsTheMotion) {
    Entries list = gravityList();
    // A launch of 30° ± 20 at a speed of 100 ± 30, with gravity (10, -20), leaves the particle off
    // both axes after 0.3 s; the test checks that both coordinates exceed 1.
    list["angle"] = real(30);
    list["angleVariance"] = real(20);
    list["speed"] = real(100);
    list["speedVariance"] = real(30);
    list["gravityx"] = real(10);
    list["gravityy"] = real(-20);
    list["tangentialAcceleration"] = real(0);

    ParticleSystemQuad* plain = make(list);
    ASSERT_NE(plain, nullptr);
    // Without the key, the factor is 1.
    EXPECT_EQ(plain->getYCoordFlipped(), 1);
    list["yCoordFlipped"] = integer(-1);
    ParticleSystemQuad* flipped = make(list);
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->getYCoordFlipped(), -1);

    for (ParticleSystemQuad* emitter : {plain, flipped}) {
        // Reseeding with 5 before each addParticle gives both emitters the same std::rand draws,
        // so the flip is the only difference between the two particles.
        std::srand(5);
        ASSERT_TRUE(emitter->addParticle());
        for (int i = 0; i < 3; ++i) {
            emitter->update(0.1f);
        }
    }
    const Vec2 a = plain->getParticles()[0].position;
    const Vec2 b = flipped->getParticles()[0].position;
    EXPECT_GT(std::abs(a.x), 1.0f);
    EXPECT_GT(std::abs(a.y), 1.0f);
    EXPECT_NEAR(b.x, -a.x, 1e-4f);
    EXPECT_NEAR(b.y, -a.y, 1e-4f);
}

TEST_F(ParticleLoading, TextureNamesAreTakenFromTheListsFolder) {
    test::writeWhitePng(bundle, "sub/dot.png", 2, 2);
    test::writeWhitePng(bundle, "other/dot.png", 4, 4);
    struct Case {
        const char* list;
        const char* textureName;
        int pixelsWide;  // 0: no texture
    };
    // A list at the top resolves "other/dot.png" as given, which is the 4-wide file. A list in
    // sub/ resolves every name ending in dot.png to sub/dot.png, even "other/dot.png" whose own
    // file exists and "absent/dot.png" whose folder does not. A missing name at the top gives no
    // texture, and the list still loads.
    const Case cases[] = {{"sub/p.plist", "dot.png", 2},       {"sub/p.plist", "other/dot.png", 2},
                          {"sub/p.plist", "sub/dot.png", 2},   {"p.plist", "other/dot.png", 4},
                          {"p.plist", "dot.png", 1},           {"p.plist", "absent.png", 0},
                          {"sub/p.plist", "absent/dot.png", 2}};
    for (const Case& c : cases) {
        Entries list = gravityList();
        list["textureFileName"] = text(c.textureName);
        ParticleSystemQuad* emitter = make(list, c.list);
        ASSERT_NE(emitter, nullptr) << c.list << " " << c.textureName;
        Texture2D* texture = emitter->getTexture();
        // The texture width identifies which of the three files was loaded: 1, 2 or 4 pixels.
        EXPECT_EQ(texture != nullptr ? texture->getPixelsWide() : 0, c.pixelsWide)
            << c.list << " " << c.textureName;
    }
}

TEST_F(ParticleLoading, EmbeddedImagesInflateFromGzipOrZlib) {
    const test::Bytes png = pngOf(2);
    struct Case {
        const char* label;
        const char* file;
        const char* textureName;
        test::Bytes packed;
    };
    // Gzip and zlib streams both inflate to the same 2×2 image. In the third case the named file
    // is missing, so the texture comes from the embedded data.
    const Case cases[] = {
        {"gzip", "gzip", nullptr, test::gzipPack(png)},
        {"zlib", "zlib", nullptr, test::zlibPack(png)},
        {"behind a missing file", "missing", "absent.png", test::gzipPack(png)},
    };
    for (const Case& c : cases) {
        Entries list = gravityList();
        list.erase("textureFileName");
        if (c.textureName != nullptr) {
            list["textureFileName"] = text(c.textureName);
        }
        list["textureImageData"] = embedded(c.packed);
        ParticleSystemQuad* emitter = make(list, std::string(c.file) + ".plist");
        ASSERT_NE(emitter, nullptr) << c.label;
        ASSERT_NE(emitter->getTexture(), nullptr) << c.label;
        EXPECT_EQ(emitter->getTexture()->getPixelsWide(), 2) << c.label;
        // A premultiplied image with the premultiplied blend pair lets the opacity tint.
        EXPECT_TRUE(emitter->isOpacityModifyRGB()) << c.label;
    }
}

TEST_F(ParticleLoading, ListsWithoutATextureNameKeepTheirOwnEmbeddedImage) {
    std::vector<ParticleSystemQuad*> emitters;
    // Two lists with different embedded images and no texture name must each show their own size,
    // 2 and 4, so the second list must not reuse the first list's texture.
    for (unsigned int side : {2u, 4u}) {
        Entries list = gravityList();
        list.erase("textureFileName");
        list["textureImageData"] = embedded(test::gzipPack(pngOf(side)));
        emitters.push_back(make(list, "list" + std::to_string(side) + ".plist"));
        ASSERT_NE(emitters.back(), nullptr);
    }
    EXPECT_EQ(emitters[0]->getTexture()->getPixelsWide(), 2);
    EXPECT_EQ(emitters[1]->getTexture()->getPixelsWide(), 4);
}

// ---- update ----

// Records the particles handed to the quads in one update.
class ProbeEmitter : public ParticleSystemQuad {
public:
    static ProbeEmitter* create(const std::string& file) {
        auto* emitter = new ProbeEmitter();
        // Builds the subclass so that the override below is in place when the quads are filled.
        return autoreleasedOrNull(emitter, emitter->initWithFile(file));
    }
    void updateQuadWithParticle(Particle* particle, const Vec2& position) override {
        // Records each particle and then forwards it, so the quads are still written as usual.
        handed.push_back(particle);
        ParticleSystemQuad::updateQuadWithParticle(particle, position);
    }
    std::vector<const Particle*> handed;
};

using ParticleUpdate = ParticleTest;

TEST_F(ParticleUpdate, DeadParticlesAreSwappedOutAndEverySurvivorIsUpdatedOnce) {
    Entries list = gravityList();
    list["maxParticles"] = integer(20);
    // Lifespans run from 1 − 0.8 = 0.2 s to 1.8 s. A rate of 20 / 1 = 20 per second gives one
    // birth per 0.05 s frame. Sixty frames cover 3 s, so well over ten particles must die.
    list["particleLifespan"] = real(1);
    list["particleLifespanVariance"] = real(0.8);
    bundle.writeFile("p.plist", xml(list));
    ProbeEmitter* emitter = ProbeEmitter::create("p.plist");
    ASSERT_NE(emitter, nullptr);

    const float dt = 0.05f;
    int deaths = 0;
    for (int frame = 0; frame < 60; ++frame) {
        std::vector<float> before;
        // The lives are saved before the update so that each survivor can be matched afterwards.
        for (int i = 0; i < emitter->getParticleCount(); ++i) {
            before.push_back(emitter->getParticles()[i].timeToLive);
        }
        emitter->handed.clear();
        emitter->update(dt);

        const int count = emitter->getParticleCount();
        // Each live record once, in array order: the live ones stay packed at the front.
        ASSERT_EQ(emitter->handed.size(), static_cast<size_t>(count)) << "frame " << frame;
        std::vector<float> after;
        for (int i = 0; i < count; ++i) {
            // The handed pointer must be exactly array slot i. A dead particle swapped out and
            // replaced by another would show up here as a mismatch or a wrong count.
            ASSERT_EQ(emitter->handed[i], &emitter->getParticles()[i]) << "frame " << frame;
            after.push_back(emitter->getParticles()[i].timeToLive);
            EXPECT_GT(after.back(), 0.0f);
        }
        // Every survivor lost exactly this frame's time; the rest were born in it.
        for (float life : before) {
            // A life no longer than dt ends in this update, so it is counted as a death and not
            // looked for.
            if (life - dt <= 0.0f) {
                ++deaths;
                continue;
            }
            // Matches by value within 1e-5 and erases the match, so that two survivors with equal
            // lives cannot both claim one record.
            const auto found = std::find_if(after.begin(), after.end(), [&](float t) {
                return std::abs(t - (life - dt)) < 1e-5f;
            });
            ASSERT_NE(found, after.end()) << "frame " << frame << ": survivor " << life;
            after.erase(found);
        }
    }
    EXPECT_GT(deaths, 10);
}

TEST_F(ParticleUpdate, PositionTypesAndAMovingEmitter) {
    struct Case {
        ParticlePositionType type;
        const char* label;
        Vec2 afterEmitterMoved;
        Vec2 afterParentMoved;
    };
    // Emitted at (20, 20) in a parent at (10, 10); the emitter moves to (30, 20), then the
    // parent to (10, 50) at scale 2.
    const Case cases[] = {
        {ParticlePositionType::FREE, "free", Vec2(30, 30), Vec2(30, 30)},
        {ParticlePositionType::GROUPED, "grouped", Vec2(40, 30), Vec2(70, 90)},
        // Kept at its place in the parent: carried by the parent, not by the emitter.
        {ParticlePositionType::RELATIVE, "relative", Vec2(30, 30), Vec2(50, 90)},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        parent->setPosition(10, 10);
        ParticleSystemQuad* emitter = make(gravityList());
        ASSERT_NE(emitter, nullptr);
        emitter->setPosition(20, 20);
        parent->addChild(emitter);
        emitter->setPositionType(c.type);
        ASSERT_TRUE(emitter->addParticle());
        // A zero-time update writes the new particle's quad without ageing it.
        emitter->update(0);
        const auto world = [&] {
            // The quad centre is in the emitter's space; converting it to world space lets the
            // three position types be compared on one footing.
            return emitter->convertToWorldSpace(quadCentre(emitter->getQuads()[0]));
        };
        EXPECT_TRUE(near(world(), Vec2(30, 30))) << c.label;

        // Free particles stay at world (30, 30). Grouped particles move with the emitter's 10 in x
        // to (40, 30). Relative particles keep their parent-space place, and the parent has not
        // moved yet.
        emitter->setPosition(30, 20);
        emitter->update(0.01f);
        EXPECT_TRUE(near(world(), c.afterEmitterMoved)) << c.label;

        // Grouped: the particle sits at the emitter's (30, 20), so (10, 50) + 2 × (30, 20) = (70,
        // 90). Relative: it keeps parent-space (20, 20), so (10, 50) + 2 × (20, 20) = (50, 90).
        parent->setPosition(10, 50);
        parent->setScale(2);
        emitter->update(0.01f);
        EXPECT_TRUE(near(world(), c.afterParentMoved)) << c.label;
    }
}

TEST_F(ParticleUpdate, AutoRemoveWaitsUntilTheEmitterStopped) {
    Entries list = gravityList();
    list["maxParticles"] = integer(1);
    // The rate is 1 / 0.1 = 10 per second, so a particle is due every 0.1 s.
    list["particleLifespan"] = real(0.1);
    list["duration"] = real(1);
    Node* parent = Node::create();
    ParticleSystemQuad* emitter = make(list);
    ASSERT_NE(emitter, nullptr);
    // The extra reference keeps the emitter alive after it removes itself, so its state can still
    // be read. It is released at the end.
    emitter->retain();
    parent->addChild(emitter);
    emitter->setAutoRemoveOnFinish(true);

    // The first particle dies in the update it was born in, while the emitter still emits.
    emitter->update(0.15f);
    EXPECT_EQ(emitter->getParticleCount(), 0);
    EXPECT_TRUE(emitter->isActive());
    EXPECT_EQ(emitter->getParent(), parent);

    // The duration runs out and the last particle dies: the emitter leaves.
    emitter->update(1.0f);
    EXPECT_FALSE(emitter->isActive());
    EXPECT_EQ(emitter->getParent(), nullptr);
    emitter->release();
}

// Goes on after the base's update as a burst that follows the player does: it moves to a point
// that it follows. Made with one reference, which the test hands to a parent; its end is noted.
class FollowingEmitter : public ParticleSystemQuad {
public:
    FollowingEmitter(bool* destroyed, Vec2 followed) : _destroyed(destroyed), _followed(followed) {}
    // Sets the caller's flag, so the test can see the exact update in which the object was freed.
    ~FollowingEmitter() override { *_destroyed = true; }

    void update(float dt) override {
        // setPosition runs after the base update even in the update in which the emitter leaves
        // its parent. The test expects the destruction to happen only after that.
        ParticleSystemQuad::update(dt);
        setPosition(_followed);
    }

private:
    bool* _destroyed;
    Vec2 _followed;
};

// A running emitter set to remove itself, held by its parent alone and updated by the scheduler,
// leaves once it has stopped and its last particle has died, whichever comes last; its update
// goes on to its end all the same, and the emitter goes after it.
TEST_F(ParticleUpdate, AutoRemoveLeavesOnceStoppedAndEmptyWhicheverComesLast) {
    struct Case {
        const char* name;
        int maxParticles;
        double life;
        double duration;
        float step;
        // The update (from 1) after which the emitter has left, 0 for never in eight.
        int leavesAfter;
    };
    // First case: 40 / 5 = 8 per second. Two steps of 0.06 give 0.12, which is past the 0.1
    // duration while the 0.12 banked is still short of 0.125, so the emitter stops empty in update
    // 2. Third case: 7 × 0.15 = 1.05 is the first sum past 1.
    const Case cases[] = {
        // 40 over 5 s is one every 0.125 s.
        {"a puff that stops before its first particle is due", 40, 5, 0.1, 0.06f, 2},
        // Born in update 2 with 0.5 s to live; stopped in update 3, when the particle dies.
        {"the last particle dies after the emitter stopped", 1, 0.5, 0.7, 0.3f, 3},
        // Every particle dies in the update it is born in; the emitter stops in update 7.
        {"particles die while it still emits", 1, 0.1, 1, 0.15f, 7},
        {"an emitter that never stops", 1, 0.1, -1, 0.15f, 0},
    };
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries list = gravityList();
        list["maxParticles"] = integer(c.maxParticles);
        list["particleLifespan"] = real(c.life);
        list["duration"] = real(c.duration);
        bundle.writeFile("p.plist", xml(list));
        const RefPtr<Node> root(Node::create());
        root->onEnter();
        bool destroyed = false;
        // new gives one reference, and release after addChild leaves the root as the only holder,
        // so removal from the root is what destroys the emitter.
        auto* emitter = new FollowingEmitter(&destroyed, Vec2(5, 7));
        ASSERT_TRUE(emitter->initWithFile("p.plist"));
        emitter->setAutoRemoveOnFinish(true);
        root->addChild(emitter);
        emitter->release();

        for (int update = 1; update <= 8; ++update) {
            scheduler->update(c.step);
            const bool left = c.leavesAfter != 0 && update >= c.leavesAfter;
            EXPECT_EQ(destroyed, left) << "after update " << update;
            // On a mismatch the loop stops. Reading the position of an emitter that has already
            // been destroyed would touch freed memory.
            if (destroyed != left) {
                break;
            }
            if (!left) {
                // While the emitter is present, each update ends with it at the followed point.
                EXPECT_TRUE(near(emitter->getPosition(), Vec2(5, 7)));
            }
        }
        EXPECT_EQ(root->getChildrenCount(), c.leavesAfter != 0 ? 0u : 1u);
        // The root exits and drops any remaining child before the next case rewrites p.plist.
        root->onExit();
        root->removeAllChildren();
    }
}

// ---- quads ----

using ParticleQuads = ParticleTest;

TEST_F(ParticleQuads, CornersFollowSizePositionAndAClockwiseTurn) {
    struct Case {
        float rotation;
        Vec2 position;
        Vec2 tl, bl, tr, br;
    };
    // A size of 10 puts the unrotated corners at position ± 5. Rotating 90° clockwise moves the
    // top-left (-5, 5) to (5, 5) and the bottom-left (-5, -5) to (-5, 5).
    const Case cases[] = {
        {0, Vec2(100, 50), Vec2(95, 55), Vec2(95, 45), Vec2(105, 55), Vec2(105, 45)},
        {90, Vec2(0, 0), Vec2(5, 5), Vec2(-5, 5), Vec2(5, -5), Vec2(-5, -5)},
    };
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    for (const Case& c : cases) {
        // A zeroed particle built by hand, so only its size, rotation and the given position shape
        // quad 0. The emitter's own particles are not involved.
        Particle particle{};
        particle.size = 10;
        particle.rotation = c.rotation;
        emitter->updateQuadWithParticle(&particle, c.position);
        const V3F_C4B_T2F_Quad& quad = emitter->getQuads()[0];
        const std::pair<const V3F_C4B_T2F*, Vec2> corners[] = {
            {&quad.tl, c.tl}, {&quad.bl, c.bl}, {&quad.tr, c.tr}, {&quad.br, c.br}};
        for (const auto& corner : corners) {
            EXPECT_NEAR(corner.first->vertices.x, corner.second.x, 1e-4f) << c.rotation;
            EXPECT_NEAR(corner.first->vertices.y, corner.second.y, 1e-4f) << c.rotation;
            EXPECT_EQ(corner.first->vertices.z, 0.0f);
        }
    }
}

TEST_F(ParticleQuads, ColourBytesAreTruncatedAndMayCarryTheOpacity) {
    struct Case {
        bool opacityModifiesRGB;
        Color4F colour;
        Color4B bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With opacity modifying RGB, each channel is multiplied by alpha before scaling to 255 and
    // truncating: 1 × 0.5 × 255 = 127.5 → 127 and 0.5 × 0.5 × 255 = 63.75 → 63. Without it, 0.5 ×
    // 255 = 127.5 → 127. Values out of range clamp to 0 and 255, and NaN gives 0.
    const Case cases[] = {
        {true, Color4F(1, 0.5f, 0, 0.5f), Color4B(127, 63, 0, 127)},
        {false, Color4F(1, 0.5f, 0, 0.5f), Color4B(255, 127, 0, 127)},
        // Colours run unclamped over a life; bytes stay at the ends.
        {false, Color4F(1.5f, -0.2f, nan, 1), Color4B(255, 0, 0, 255)},
    };
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    for (const Case& c : cases) {
        emitter->setOpacityModifyRGB(c.opacityModifiesRGB);
        Particle particle{};
        particle.size = 4;
        particle.color = c.colour;
        emitter->updateQuadWithParticle(&particle, Vec2());
        const V3F_C4B_T2F_Quad& quad = emitter->getQuads()[0];
        for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_TRUE(test::colourNear(corner->colors, c.bytes));
        }
    }
}

TEST_F(ParticleQuads, TextureCoordinatesPutImageRowZeroAtTheTop) {
    std::vector<unsigned char> pixels(64 * 64 * 4, 255);
    Texture2D* texture = test::textureFromPixels(pixels, 64, 64, true);
    struct Case {
        const char* label;
        float scale;
        bool withTexture;
        Rect rect;  // empty: the whole texture
        Tex2F tl, br;
    };
    // A rect in points is multiplied by the content scale to get pixels, so (8, 8, 16, 16) at
    // scale 2 covers 16..48 of 64, which is 0.25..0.75. Without a texture the rect is measured
    // against its own size: 4 / 8 = 0.5 to 12 / 8 = 1.5, and 2 / 4 = 0.5 to 6 / 4 = 1.5.
    const Case cases[] = {
        {"whole texture", 1, true, Rect(), Tex2F(0, 0), Tex2F(1, 1)},
        {"sub-rectangle at scale 2", 2, true, Rect(8, 8, 16, 16), Tex2F(0.25f, 0.25f),
         Tex2F(0.75f, 0.75f)},
        {"no texture", 1, false, Rect(4, 2, 8, 4), Tex2F(0.5f, 0.5f), Tex2F(1.5f, 1.5f)},
    };
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    for (const Case& c : cases) {
        Director::getInstance()->setContentScaleFactor(c.scale);
        if (!c.withTexture) {
            emitter->setTextureWithRect(nullptr, c.rect);
        } else if (c.rect.size.width == 0) {
            emitter->setTexture(texture);
        } else {
            emitter->setTextureWithRect(texture, c.rect);
        }
        EXPECT_EQ(emitter->getTexture(), c.withTexture ? texture : nullptr);
        // Quads 0 and 49 are the first and last of the 50, so every quad is refreshed, not only
        // those of live particles.
        for (int i : {0, 49}) {
            const V3F_C4B_T2F_Quad& quad = emitter->getQuads()[i];
            // The top corners carry the smaller v and the bottom corners the larger, so v grows
            // downward and image row zero lands at the top of the quad.
            EXPECT_FLOAT_EQ(quad.tl.texCoords.u, c.tl.u) << c.label;
            EXPECT_FLOAT_EQ(quad.tl.texCoords.v, c.tl.v) << c.label;
            EXPECT_FLOAT_EQ(quad.bl.texCoords.u, c.tl.u) << c.label;
            EXPECT_FLOAT_EQ(quad.bl.texCoords.v, c.br.v) << c.label;
            EXPECT_FLOAT_EQ(quad.tr.texCoords.u, c.br.u) << c.label;
            EXPECT_FLOAT_EQ(quad.tr.texCoords.v, c.tl.v) << c.label;
            EXPECT_FLOAT_EQ(quad.br.texCoords.u, c.br.u) << c.label;
            EXPECT_FLOAT_EQ(quad.br.texCoords.v, c.br.v) << c.label;
        }
    }
}

TEST_F(ParticleQuads, DescriptionNamesTagAndCapacity) {
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    emitter->setTag(7);
    EXPECT_EQ(emitter->getDescription(), "<ParticleSystemQuad | Tag = 7, Total Particles = 50>");
}

// ---- GL buffers, with and without vertex array objects ----

class ParticleBuffers : public ParticleTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // With the parameter false, the vertex-array-object fact is removed from the
        // configuration, so the buffers-only path runs on any GPU. With it true, the test is
        // skipped where the GPU lacks VAOs.
        if (!GetParam()) {
            narrowGpuFacts({"vertex_array_object"});
        } else if (!Configuration::getInstance()->supportsShareableVAO()) {
            GTEST_SKIP() << "this GPU has no vertex array objects";
        }
        // Confirms that the configuration now matches the parameter before any emitter is built.
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
    }

    static GLint bufferSize(GLenum target, GLuint buffer) {
        // Starts at -1, so a query that writes nothing shows up as -1.
        GLint size = -1;
        glBindBuffer(target, buffer);
        // Binds the buffer, asks GL for its size, and unbinds it again.
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        glBindBuffer(target, 0);
        return size;
    }

    // The index buffer: the one the vertex array object holds, or the emitter's own.
    static GLint indexBufferSize(ParticleSystemQuad* emitter) {
        if (emitter->getVAO() == 0) {
            return bufferSize(GL_ELEMENT_ARRAY_BUFFER, emitter->getIndexBuffer());
        }
        // The element array binding is part of a vertex array object's state, so the VAO must be
        // bound before the index buffer can be read. -1 means the VAO has no index buffer bound.
        GLStateCache::bindVAO(emitter->getVAO());
        GLint buffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        GLint size = -1;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        GLStateCache::bindVAO(0);
        return buffer != 0 ? size : -1;
    }
};

TEST_P(ParticleBuffers, GrowingRebuildsTheBuffersAndShrinkingOnlyCaps) {
    Entries list = gravityList();
    list["maxParticles"] = integer(100);
    ParticleSystemQuad* emitter = make(list);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getVAO() != 0, GetParam());
    // 96 bytes per quad: four vertices of 24 bytes each (three floats, four colour bytes, two
    // floats). 12 bytes per quad: six GLushort indices.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, emitter->getVertexBuffer()), 100 * 96);
    EXPECT_EQ(indexBufferSize(emitter), 100 * 12);

    // Half a second at 25 per second gives about a dozen particles.
    emitter->update(0.5f);
    ASSERT_GT(emitter->getParticleCount(), 10);
    emitter->setTotalParticles(200);
    EXPECT_EQ(emitter->getTotalParticles(), 200);
    // The rate follows the capacity: 200 / 2 = 100 per second.
    EXPECT_FLOAT_EQ(emitter->getEmissionRate(), 100);
    emitter->update(0);
    // Only particles born of the banked emission time are alive.
    EXPECT_LE(emitter->getParticleCount(), 1);
    for (int i = 0; i < emitter->getParticleCount(); ++i) {
        EXPECT_FLOAT_EQ(emitter->getParticles()[i].timeToLive, 2) << "an old particle lived on";
    }
    EXPECT_EQ(emitter->getVAO() != 0, GetParam());
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, emitter->getVertexBuffer()), 200 * 96);
    EXPECT_EQ(indexBufferSize(emitter), 200 * 12);
    // Quad 199's vertices start at 199 × 4 = 796, drawn as two triangles, 796-797-798 and
    // 799-798-797.
    const GLushort* last = emitter->getIndices() + 199 * 6;
    EXPECT_EQ(std::vector<GLushort>(last, last + 6),
              (std::vector<GLushort>{796, 797, 798, 799, 798, 797}));
    // The texture coordinates of the new quads were refreshed.
    EXPECT_FLOAT_EQ(emitter->getQuads()[199].br.texCoords.u, 1);
    EXPECT_FLOAT_EQ(emitter->getQuads()[199].br.texCoords.v, 1);

    // Shrinking keeps the same quad array and the 200-quad buffer. Only the cap and the rate
    // change (50 / 2 = 25), and the live particles remain at once.
    const V3F_C4B_T2F_Quad* quads = emitter->getQuads();
    emitter->update(0.5f);
    const int live = emitter->getParticleCount();
    emitter->setTotalParticles(50);
    EXPECT_EQ(emitter->getTotalParticles(), 50);
    EXPECT_EQ(emitter->getQuads(), quads);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, emitter->getVertexBuffer()), 200 * 96);
    EXPECT_FLOAT_EQ(emitter->getEmissionRate(), 25);
    EXPECT_EQ(emitter->getParticleCount(), live);
    int most = 0;
    // A hundred updates of 0.05 s run 5 s, longer than one life, so the emitter reaches its steady
    // count.
    for (int i = 0; i < 100; ++i) {
        emitter->update(0.05f);
        most = std::max(most, emitter->getParticleCount());
    }
    EXPECT_EQ(most, 50) << "the emitter fills up to the new cap and no further";
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, ParticleBuffers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These names label the two parameter runs in the test output.
                             return info.param ? "WithVAO" : "BuffersOnly";
                         });

// ---- frames ----

class ParticleFrames : public test::FrameLoopFixture {
protected:
    void SetUp() override {
        FrameLoopFixture::SetUp();
        test::writeWhitePng(bundle, "dot.png", 1, 1);
        std::srand(1);
    }

    ParticleSystemQuad* make(const Entries& entries, const std::string& name = "p.plist") {
        bundle.writeFile(name, xml(entries));
        return ParticleSystemQuad::create(name);
    }

    static int litPixels(const host::PixelImage& image, int* minX, int* minY, int* maxX,
                         int* maxY) {
        // The minima start at the width and the maxima at -1, so any lit pixel lowers or raises
        // them, and with nothing lit the maxima stay at -1. A pixel counts as lit when its red
        // byte exceeds 128.
        int lit = 0;
        *minX = *minY = image.width;
        *maxX = *maxY = -1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.pixel(x, y)[0] > 128) {
                    ++lit;
                    *minX = std::min(*minX, x);
                    *maxX = std::max(*maxX, x);
                    *minY = std::min(*minY, y);
                    *maxY = std::max(*maxY, y);
                }
            }
        }
        return lit;
    }
};

TEST_F(ParticleFrames, OneWhiteParticleOfSizeTenLightsATenPixelBlock) {
    Entries list = gravityList();
    list["maxParticles"] = integer(1);
    list["particleLifespan"] = real(100);
    Scene* scene = Scene::create();
    ParticleSystemQuad* emitter = make(list);
    ASSERT_NE(emitter, nullptr);
    // A size of 10 centred at (32, 32) covers x from 32 − 5 = 27 up to 37 exclusive, which is 10 ×
    // 10 = 100 pixels.
    emitter->setPosition(32, 32);
    scene->addChild(emitter);
    director->runFirstScene(scene);
    ASSERT_TRUE(emitter->addParticle());
    frame();
    // The first frame comes first; then the value returned for the second frame must be 1.
    EXPECT_EQ(frame(), 1u);

    int minX, minY, maxX, maxY;
    const host::PixelImage image = GLTestContext::readViewPixels(view);
    EXPECT_EQ(litPixels(image, &minX, &minY, &maxX, &maxY), 100);
    EXPECT_EQ(minX, 27);
    EXPECT_EQ(maxX, 36);
    // Rows from the top: y 27 to 36 from the bottom of 64 rows.
    EXPECT_EQ(minY, 64 - 37);
    EXPECT_EQ(maxY, 64 - 28);
}

// The two emitters and the sprite all draw dot.png. After ten frames, the eleventh must return 1.
TEST_F(ParticleFrames, EmittersAndSpritesOfOneMaterialShareOneDrawCall) {
    Scene* scene = Scene::create();
    for (int i = 0; i < 2; ++i) {
        ParticleSystemQuad* emitter = make(gravityList());
        ASSERT_NE(emitter, nullptr);
        emitter->setPosition(16.0f + 32 * i, 32);
        scene->addChild(emitter);
    }
    Sprite* sprite = Sprite::create("dot.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(32, 10);
    scene->addChild(sprite);
    director->runFirstScene(scene);
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(frame(), 1u);
}

TEST_F(ParticleFrames, WithoutATextureNothingIsQueued) {
    Entries list = gravityList();
    list["textureFileName"] = text("absent.png");
    Scene* scene = Scene::create();
    ParticleSystemQuad* emitter = make(list);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getTexture(), nullptr);
    scene->addChild(emitter);
    director->runFirstScene(scene);
    for (int i = 0; i < 10; ++i) {
        // With no texture, every frame must return 0.
        EXPECT_EQ(frame(), 0u);
    }
    EXPECT_GT(emitter->getParticleCount(), 0) << "the particles are simulated all the same";
}

TEST_F(ParticleFrames, APausedEmitterFreezes) {
    Scene* scene = Scene::create();
    ParticleSystemQuad* emitter = make(gravityList());
    ASSERT_NE(emitter, nullptr);
    scene->addChild(emitter);
    director->runFirstScene(scene);
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    // After pause, both the particle count and the first particle's remaining life must hold still
    // for ten frames. The very next frame after resume must age the particle again.
    emitter->pause();
    const int count = emitter->getParticleCount();
    ASSERT_GT(count, 0);
    const float life = emitter->getParticles()[0].timeToLive;
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(emitter->getParticleCount(), count);
    EXPECT_EQ(emitter->getParticles()[0].timeToLive, life);
    emitter->resume();
    frame();
    EXPECT_LT(emitter->getParticles()[0].timeToLive, life);
}

// Three seconds of a fountain with an embedded texture. With PARTICLE_FRAMES_DIR set, every
// half second is saved there as a PNG to look at.
TEST_F(ParticleFrames, AFountainRunsForSecondsOfFrames) {
    Entries list = gravityList();
    list.erase("textureFileName");
    // The particles launch up at 90° ± 20 at speed 40 under a downward gravity of 30. They shrink
    // from 4 to 1, fade to alpha 0 and turn 360° over each life.
    list["textureImageData"] = embedded(test::gzipPack(pngOf(4)));
    list["maxParticles"] = integer(200);
    list["angle"] = real(90);
    list["angleVariance"] = real(20);
    list["speed"] = real(40);
    list["gravityy"] = real(-30);
    list["startParticleSize"] = real(4);
    list["finishParticleSize"] = real(1);
    list["rotationEnd"] = real(360);
    list["finishColorAlpha"] = real(0);
    Scene* scene = Scene::create();
    ParticleSystemQuad* emitter = make(list);
    ASSERT_NE(emitter, nullptr);
    emitter->setPosition(32, 8);
    scene->addChild(emitter);
    director->runFirstScene(scene);

    const char* folder = std::getenv("PARTICLE_FRAMES_DIR");
    int lit = 0;
    // Pixels are read back every 30th of 180 frames, and lit keeps the count from the last read,
    // frame 180.
    for (int i = 1; i <= 180; ++i) {
        const unsigned int draws = frame();
        // One draw is required only while particles exist; the earliest frames may still have
        // none.
        if (emitter->getParticleCount() > 0) {
            EXPECT_EQ(draws, 1u) << "frame " << i;
        }
        if (i % 30 == 0) {
            const host::PixelImage image = GLTestContext::readViewPixels(view);
            int minX, minY, maxX, maxY;
            lit = litPixels(image, &minX, &minY, &maxX, &maxY);
            if (folder != nullptr) {
                host::writePng(image,
                               std::string(folder) + "/particles-" + std::to_string(i) + ".png");
            }
        }
    }
    EXPECT_GT(emitter->getParticleCount(), 50);
    EXPECT_GT(lit, 50);
}

}  // namespace
}  // namespace engine
