/*
 * Tests the engine's Configuration singleton, a table of keyed Values that starts with the
 * engine's own facts and gains `gl.*` entries when GPU facts are stored. Those facts come either
 * from a hand-built GpuFacts passed to storeGpuInfo or, through gatherGpuInfo, from a live GL
 * context. The typed getters and supports queries read the same state the table reports. Each test
 * gets the instance in SetUp and destroys it in TearDown, so every test starts from a fresh table.
 * Each storeGpuInfo call replaces everything the previous one stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "tests/support/GLTestContext.h"

namespace engine {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // The pointer is only valid until destroyInstance, which TearDown calls and one test also
    // calls itself.
    void SetUp() override { configuration = Configuration::getInstance(); }
    // Without this, GPU facts stored by one test would leak into the next through the shared
    // instance.
    void TearDown() override { Configuration::destroyInstance(); }

    // The "absent" fallback lets a test tell a missing key apart from one stored as empty or
    // false, as the recreation test does.
    Value stored(const char* key) const { return configuration->getValue(key, Value("absent")); }

    Configuration* configuration = nullptr;
};

// Before any gathering, only `engine.*` keys exist, the GPU getters report zero or false, and each
// light limit is 1.
TEST_F(ConfigurationTest, FreshTableHoldsOnlyTheEngineFacts) {
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(Configuration::getInstance(), configuration);
    EXPECT_EQ(std::string(engineVersion()), "engine 3.6");
    EXPECT_EQ(stored("engine.version").asString(), "engine 3.6");
    EXPECT_EQ(stored("engine.build_type").asString(), "RELEASE");
    EXPECT_EQ(stored("engine.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(stored("engine.compiled_with_profiler").asBool());
    EXPECT_EQ(stored("engine.compiled_with_gl_state_cache").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(stored("engine.compiled_with_gl_state_cache").asBool());
    // The fallback 17 comes back, showing that no `gl.*` text is stored yet.
    EXPECT_EQ(configuration->getValue("gl.vendor", Value(17)).asInt(), 17);

    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_FALSE(configuration->supportsATITC());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    // With no extension text stored, even the empty name is not found.
    EXPECT_FALSE(configuration->hasGlExtension(""));
    EXPECT_EQ(configuration->getMaxDirectionalLightsInShader(), 1);
    EXPECT_EQ(configuration->getMaxPointLightsInShader(), 1);
    EXPECT_EQ(configuration->getMaxSpotLightsInShader(), 1);
}

TEST_F(ConfigurationTest, ExtensionStringDecidesEachCapability) {
    struct Case {
        const char* extensions;
        const char* key;
    };
    // These seven booleans come from the extension string alone; NPOT is left out because it turns
    // true after any gathering.
    const char* const capabilityKeys[] = {
        "gl.supports_ETC1",
        "gl.supports_S3TC",
        "gl.supports_ATITC",
        "gl.supports_PVRTC",
        "gl.supports_BGRA8888",
        "gl.supports_discard_framebuffer",
        "gl.supports_vertex_array_object",
    };
    // Each string should switch on exactly one key. Two different extension names both map to the
    // vertex array key, and the last case names no key, so every flag must be false.
    const std::vector<Case> cases = {
        {"GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1"},
        {"GL_EXT_texture_compression_s3tc", "gl.supports_S3TC"},
        {"GL_AMD_compressed_ATC_texture", "gl.supports_ATITC"},
        {"GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC"},
        {"GL_IMG_texture_format_BGRA8888", "gl.supports_BGRA8888"},
        {"GL_EXT_discard_framebuffer", "gl.supports_discard_framebuffer"},
        {"GL_OES_vertex_array_object", "gl.supports_vertex_array_object"},
        {"GL_APPLE_vertex_array_object", "gl.supports_vertex_array_object"},
        {"GL_KHR_debug GL_OES_depth24", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        Configuration::GpuFacts facts;
        facts.extensions = c.extensions;
        // Every pass stores into the same instance, so a flag set by the previous case must also
        // be cleared here.
        configuration->storeGpuInfo(facts);
        for (const char* key : capabilityKeys) {
            SCOPED_TRACE(key);
            Value v = stored(key);
            EXPECT_EQ(v.getType(), Value::Type::BOOLEAN);
            // For the S3TC string, only `gl.supports_S3TC` is true and the other six are false.
            EXPECT_EQ(v.asBool(), c.key != nullptr && std::string(key) == c.key);
        }
        EXPECT_TRUE(stored("gl.supports_NPOT").asBool());
        EXPECT_TRUE(configuration->supportsNPOT());
        // ETC1 is decoded in software even where the context offers it.
        EXPECT_FALSE(configuration->supportsETC());
        EXPECT_EQ(configuration->supportsS3TC(), stored("gl.supports_S3TC").asBool());
        EXPECT_EQ(configuration->supportsATITC(), stored("gl.supports_ATITC").asBool());
        EXPECT_EQ(configuration->supportsPVRTC(), stored("gl.supports_PVRTC").asBool());
        EXPECT_EQ(configuration->supportsBGRA8888(), stored("gl.supports_BGRA8888").asBool());
        EXPECT_EQ(configuration->supportsShareableVAO(),
                  stored("gl.supports_vertex_array_object").asBool());
    }
}

// A second gathering from default GpuFacts resets texts to empty, limits to 0 and flags to false,
// while NPOT stays true.
TEST_F(ConfigurationTest, LimitsAndTextsAreStoredAndOverwrittenByTheNextGathering) {
    Configuration::GpuFacts facts;
    facts.vendor = "Vendor";
    facts.renderer = "Renderer";
    facts.version = "OpenGL ES 2.0";
    facts.extensions = "GL_OES_vertex_array_object GL_QCOM_tiled_rendering";
    facts.maxTextureSize = 8192;
    facts.maxTextureUnits = 32;
    facts.maxSamplesAllowed = 4;
    configuration->storeGpuInfo(facts);

    EXPECT_EQ(stored("gl.vendor").asString(), "Vendor");
    EXPECT_EQ(stored("gl.renderer").asString(), "Renderer");
    EXPECT_EQ(stored("gl.version").asString(), "OpenGL ES 2.0");
    for (const char* key :
         {"gl.max_texture_size", "gl.max_texture_units", "gl.max_samples_allowed"}) {
        // Limits must be stored as integers, not as text.
        EXPECT_EQ(stored(key).getType(), Value::Type::INTEGER) << key;
    }
    EXPECT_EQ(stored("gl.max_texture_size").asInt(), 8192);
    EXPECT_EQ(stored("gl.max_texture_units").asInt(), 32);
    EXPECT_EQ(stored("gl.max_samples_allowed").asInt(), 4);
    EXPECT_EQ(configuration->getMaxTextureSize(), 8192);
    // A partial name matches: "GL_QCOM" is found inside `GL_QCOM_tiled_rendering`.
    EXPECT_TRUE(configuration->hasGlExtension("GL_QCOM"));
    EXPECT_TRUE(configuration->supportsShareableVAO());

    configuration->storeGpuInfo(Configuration::GpuFacts{});
    EXPECT_EQ(stored("gl.vendor").asString(), "");
    EXPECT_EQ(stored("gl.max_texture_size").asInt(), 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->hasGlExtension("GL_QCOM"));
    EXPECT_FALSE(configuration->supportsShareableVAO());
    EXPECT_TRUE(configuration->supportsNPOT());
}

// The extensions pointer refers to a string destroyed before the queries run, so Configuration
// must hold its own copy of the text.
TEST_F(ConfigurationTest, ExtensionTextOutlivesTheStringItCameFrom) {
    Configuration::GpuFacts facts;
    {
        std::string fromContext = "GL_EXT_discard_framebuffer GL_QCOM_binning_control";
        facts.extensions = fromContext.c_str();
        configuration->storeGpuInfo(facts);
    }
    EXPECT_TRUE(configuration->hasGlExtension("GL_QCOM"));
    EXPECT_FALSE(configuration->hasGlExtension("GL_OES_vertex_array_object"));
}

// getInfo wraps the entries in a "\n{\n" head and a "}\n" tail, with each entry written as a tab,
// the key, ": " and the value. The lines are sorted because their order is not promised.
TEST_F(ConfigurationTest, InfoDescribesEveryEntryOnItsOwnLine) {
    Configuration::GpuFacts facts;
    facts.vendor = "V";
    facts.maxTextureSize = 2048;
    configuration->storeGpuInfo(facts);

    const std::string info = configuration->getInfo();
    ASSERT_EQ(info.substr(0, 3), "\n{\n");
    ASSERT_EQ(info.substr(info.size() - 2), "}\n");
    std::vector<std::string> lines;
    // Dropping the 3-character head and 2-character tail leaves only the entry lines.
    std::istringstream body(info.substr(3, info.size() - 5));
    for (std::string line; std::getline(body, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    // Unset texts show nothing after the colon, and unset limits show 0.
    const std::vector<std::string> expected = {
        "\tengine.build_type: RELEASE",
        "\tengine.compiled_with_gl_state_cache: true",
        "\tengine.compiled_with_profiler: false",
        "\tengine.version: engine 3.6",
        "\tgl.max_samples_allowed: 0",
        "\tgl.max_texture_size: 2048",
        "\tgl.max_texture_units: 0",
        "\tgl.renderer: ",
        "\tgl.supports_ATITC: false",
        "\tgl.supports_BGRA8888: false",
        "\tgl.supports_ETC1: false",
        "\tgl.supports_NPOT: true",
        "\tgl.supports_PVRTC: false",
        "\tgl.supports_S3TC: false",
        "\tgl.supports_discard_framebuffer: false",
        "\tgl.supports_vertex_array_object: false",
        "\tgl.vendor: V",
        "\tgl.version: ",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ConfigurationTest, DestroyedInstanceIsRecreatedFresh) {
    // NPOT is set before destroying, so a surviving instance would report it.
    configuration->storeGpuInfo(Configuration::GpuFacts{});
    Configuration::destroyInstance();
    configuration = Configuration::getInstance();
    EXPECT_FALSE(configuration->supportsNPOT());
    // After recreation the `gl.*` keys are gone again, while the engine facts are seeded anew.
    EXPECT_EQ(stored("gl.supports_NPOT").asString(), "absent");
    EXPECT_EQ(stored("engine.build_type").asString(), "RELEASE");
}

// Needs a real OpenGL ES context. The bounds are loose because drivers differ, but vertex array
// support is required.
TEST_F(ConfigurationTest, GathersTheFactsOfTheRealContext) {
    GLTestContext gl;
    ASSERT_TRUE(gl.isValid());
    configuration->gatherGpuInfo();

    EXPECT_FALSE(stored("gl.vendor").asString().empty());
    EXPECT_FALSE(stored("gl.renderer").asString().empty());
    EXPECT_NE(stored("gl.version").asString().find("OpenGL ES"), std::string::npos);
    EXPECT_GE(configuration->getMaxTextureSize(), 64);
    EXPECT_EQ(stored("gl.max_texture_size").asInt(), configuration->getMaxTextureSize());
    EXPECT_GE(stored("gl.max_texture_units").asInt(), 8);
    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_TRUE(configuration->hasGlExtension("GL_OES_vertex_array_object"));
    EXPECT_TRUE(configuration->supportsShareableVAO());
    EXPECT_FALSE(configuration->supportsETC());
    // Whatever the context made of the multisample query, no error is left behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace engine
