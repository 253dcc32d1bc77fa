/*
 * Checks the built-in program cache and, through real drawing, what each built-in program
 * produces. The first test builds the cache and checks that every key has a linked program of its
 * own. The second test compares each program's attribute locations and user uniforms with a table.
 * BuiltInPictureTest sets a projection where one world unit is one pixel of the 64 × 64
 * framebuffer. Its draw helper uploads a 1 × 1 texture, clears the framebuffer, applies a program
 * state, runs an optional uniform setter, draws one quad and reads the centre pixel. Each row of
 * the picture test names a program and inputs and gives the colour expected within ±2 per channel.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Types.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::RendererFixture;

// Adds nothing to RendererFixture, which supplies the GL context these tests draw into.
class GLProgramCacheTest : public RendererFixture {};

// Lists 27 keys. The first test expects 27 distinct GL program names, one for each key.
const char* const kAllKeys[] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DParticleColor",
    "Shader3DParticleTexture",
    "Shader3DSkybox",
    "Shader3DTerrain",
};

TEST_F(GLProgramCacheTest, BuildsTheBuiltInProgramsLinkedUnderTheirKeys) {
    // Capture has to start before the first getInstance call, because that call builds the
    // programs and any build failure prints to stdout.
    testing::internal::CaptureStdout();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // No program failed to build.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(cache, nullptr);
    // A second call must return the same object, so every later lookup in the test uses the one
    // cache.
    EXPECT_EQ(GLProgramCache::getInstance(), cache);

    // A set drops duplicates, so a final size of 27 proves that no two keys share a GL program.
    std::set<GLuint> names;
    for (const char* key : kAllKeys) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        // Reads the link status from GL itself instead of relying on the wrapper's success result.
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        names.insert(program->getProgram());
    }
    EXPECT_EQ(names.size(), 27u);
    // A key the cache does not hold gives null.
    EXPECT_EQ(cache->getGLProgram("ShaderNoSuchThing"), nullptr);
    // Each light kind is defined with a count of 1, and each define is wrapped in newlines.
    EXPECT_EQ(cache->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 1 \n");
}

TEST_F(GLProgramCacheTest, BuiltInProgramsHaveTheirAttributesAndUniforms) {
    struct Case {
        const char* key;
        // Expected attribute locations are checked only when they are 0 or more. A value of −1
        // means the attribute only has to exist.
        std::map<std::string, GLint> attributes;  // name -> location, −1 for the linker's
        std::map<std::string, GLint> uniforms;    // user uniform -> array size
        // True when the program has a location for the built-in sampler UNIFORM_SAMPLER0.
        bool usesTexture0;
    } cases[] = {
        {"ShaderPositionTextureColor_noMVP",
         {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}},
         {},
         true},
        {"ShaderPositionColor", {{"a_position", 0}, {"a_color", 1}}, {}, false},
        {"ShaderPosition_uColor", {{"a_position", 0}}, {{"u_color", 1}, {"u_pointSize", 1}}, false},
        {"ShaderPositionLengthTextureColor",
         {{"a_position", 0}, {"a_color", 1}, {"a_texcoord", -1}},
         {},
         false},
        {"ShaderPositionTextureColorAlphaTest",
         {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}},
         {},
         true},
        {"ShaderLabelOutline",
         {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}},
         {{"u_textColor", 1}, {"u_effectColor", 1}},
         true},
        {"Shader3DParticleTexture",
         {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}},
         {{"u_color", 1}},
         true},
        {"Shader3DParticleColor", {{"a_position", 0}, {"a_color", 1}}, {{"u_color", 1}}, false},
        {"Shader3DSkinPositionTexture",
         {{"a_position", 0}, {"a_blendWeight", -1}, {"a_blendIndex", -1}, {"a_texCoord", 2}},
         {{"u_matrixPalette", 180}, {"u_color", 1}},
         true},
        {"Shader3DPositionNormalTexture",
         {{"a_position", 0}, {"a_texCoord", 2}, {"a_normal", 6}},
         {{"u_PointLightSourcePosition", 1},
          {"u_SpotLightSourcePosition", 1},
          {"u_DirLightSourceColor", 1},
          {"u_DirLightSourceDirection", 1},
          {"u_PointLightSourceColor", 1},
          {"u_PointLightSourceRangeInverse", 1},
          {"u_SpotLightSourceColor", 1},
          {"u_SpotLightSourceDirection", 1},
          {"u_SpotLightSourceInnerAngleCos", 1},
          {"u_SpotLightSourceOuterAngleCos", 1},
          {"u_SpotLightSourceRangeInverse", 1},
          {"u_AmbientLightSourceColor", 1},
          {"u_color", 1}},
         true},
        {"Shader3DSkybox", {{"a_position", 0}}, {{"u_Env", 1}, {"u_color", 1}}, false},
        {"Shader3DTerrain",
         {{"a_position", 0}, {"a_texCoord", 2}, {"a_normal", 6}},
         {{"u_has_alpha", 1},
          {"u_alphaMap", 1},
          {"u_texture0", 1},
          {"u_texture1", 1},
          {"u_texture2", 1},
          {"u_texture3", 1},
          {"u_detailSize", 4}},
         false},
    };
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr);

        std::map<std::string, GLint> attributes;
        // Records each attribute's stored index and checks it against the location GL reports for
        // that name.
        for (const auto& entry : program->getVertexAttribs()) {
            attributes[entry.first] = static_cast<GLint>(entry.second.index);
            EXPECT_EQ(static_cast<GLint>(entry.second.index),
                      glGetAttribLocation(program->getProgram(), entry.first.c_str()));
        }
        // Every expected attribute has to be present. For example, a_texcoord in
        // ShaderPositionLengthTextureColor is checked only for presence, because its expected
        // value is −1.
        for (const auto& expected : c.attributes) {
            ASSERT_EQ(attributes.count(expected.first), 1u) << expected.first;
            if (expected.second >= 0) {
                EXPECT_EQ(attributes[expected.first], expected.second) << expected.first;
            }
        }
        // Together with the loop above, the size check rules out attributes that the table does
        // not list.
        EXPECT_EQ(attributes.size(), c.attributes.size());

        std::map<std::string, GLint> uniforms;
        // Only user uniforms are collected, so built-ins such as CC_alpha_value never appear here.
        // Each size is the declared array length, which is why u_detailSize and u_matrixPalette
        // report more than 1.
        for (const auto& entry : program->getUserUniforms()) {
            uniforms[entry.first] = entry.second.size;
        }
        // Comparing whole maps checks the names and sizes together, in both directions.
        EXPECT_EQ(uniforms, c.uniforms);
        // Shader3DTerrain samples through its own u_texture0..3 user uniforms and does not have
        // the built-in sampler, so its expected value is false.
        EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0) != -1,
                  c.usesTexture0);
    }
    // The alpha threshold is a built-in by its name, found by location only.
    EXPECT_NE(cache->getGLProgram("ShaderPositionTextureColorAlphaTest")
                  ->getUniformLocationForName("CC_alpha_value"),
              -1);
}

// One textured, coloured quad over the whole 64 × 64 framebuffer, given in world coordinates.
class BuiltInPictureTest : public RendererFixture {
protected:
    // An orthographic projection over 0..64 on both axes maps the quad's world coordinates
    // straight onto pixels. Loading it into the Director's projection stack matters because the
    // built-in matrices are taken from there, as GLProgramTest's BuiltInUniformsFollowTheDirector
    // checks.
    void SetUp() override {
        RendererFixture::SetUp();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        // Creates one texture per test. Every row's draw reuses it and uploads a new texel.
        glGenTextures(1, &_texture);
    }
    void TearDown() override {
        GLStateCache::deleteTexture(_texture);
        RendererFixture::TearDown();
    }

    // The colour of the framebuffer's centre after drawing.
    Color4B draw(GLProgramState* state, const Mat4& modelView, Color4B vertexColor, Color4B texel,
                 const std::function<void(GLProgramState*)>& setUniforms) {
        GLStateCache::bindTexture2D(_texture);
        // The default minifying filter uses mipmaps, and a texture with only level 0 is incomplete
        // under it, so it would sample as black. Nearest filtering makes every sample return the
        // single texel exactly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A single 1 × 1 texel is the whole texture, so every texture coordinate reads the row's
        // texel.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);

        // Clearing to transparent black means a quad that is moved off screen or discarded leaves
        // the centre pixel at (0, 0, 0, 0), the value the rows call none.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The four corners are in triangle-strip order and cover 0..64 with texture coordinates
        // 0..1.
        const V3F_C4B_T2F quad[4] = {
            {Vec3(0, 0, 0), vertexColor, Tex2F(0, 0)},
            {Vec3(64, 0, 0), vertexColor, Tex2F(1, 0)},
            {Vec3(0, 64, 0), vertexColor, Tex2F(0, 1)},
            {Vec3(64, 64, 0), vertexColor, Tex2F(1, 1)},
        };
        // GL_ONE, GL_ZERO writes the fragment colour unchanged, alpha included, so the pixel read
        // back is the shader's output.
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        // setUniforms runs after apply, so the values it sends come after the ones apply sends.
        state->apply(modelView);
        if (setUniforms) {
            setUniforms(state);
        }
        // Enables the position, colour and texture-coordinate arrays. The three pointers below
        // point into the local quad, with a stride of one whole vertex, and the quad is still in
        // scope when glDrawArrays reads it.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                              &quad[0].vertices);
        // The colour bytes are normalized, so 255 reaches the shader as 1.0 and 128 as about 0.5.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              &quad[0].colors);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              &quad[0].texCoords);
        // Four strip vertices make two triangles that cover the framebuffer.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        const host::PixelImage image = gl.readPixels();
        // Samples the centre pixel (32, 32), which lies well inside both triangles.
        const std::uint8_t* p = image.pixel(32, 32);
        return Color4B(p[0], p[1], p[2], p[3]);
    }

    GLuint _texture = 0;
};

// apply has already run by the time this setter is called, so it calls applyUniforms to send the
// two colours right away. The effect colour defaults to zero for rows that give only a text
// colour.
std::function<void(GLProgramState*)> textColors(Vec4 text, Vec4 effect = Vec4()) {
    return [text, effect](GLProgramState* state) {
        state->setUniformVec4("u_textColor", text);
        state->setUniformVec4("u_effectColor", effect);
        state->applyUniforms();
    };
}

// CC_alpha_value is a built-in and is not among the user uniforms, so the setter looks up its
// location and sets it directly on the program.
std::function<void(GLProgramState*)> alphaThreshold(float threshold) {
    return [threshold](GLProgramState* state) {
        GLProgram* program = state->getGLProgram();
        program->setUniformLocationWith1f(program->getUniformLocationForName("CC_alpha_value"),
                                          threshold);
    };
}

TEST_F(BuiltInPictureTest, TwoDimensionalProgramsDrawTheirColours) {
    Mat4 farAway;
    // Translating by 1000 in x and y moves the quad outside the 0..64 view. Programs that use the
    // model-view then leave the pixel cleared, while the _noMVP and grey-scale programs still
    // cover it.
    Mat4::createTranslation(1000, 1000, 0, &farAway);
    const Color4B white(255, 255, 255, 255);
    const Color4B none(0, 0, 0, 0);
    struct Row {
        const char* name;
        const char* key;
        Mat4 modelView;
        Color4B vertexColor;
        Color4B texel;
        std::function<void(GLProgramState*)> setUniforms;
        Color4B expected;
    } rows[] = {
        {"sprite quads ignore the model-view", "ShaderPositionTextureColor_noMVP", farAway,
         Color4B(255, 128, 255, 255), Color4B(200, 100, 50, 255), nullptr,
         Color4B(200, 50, 50, 255)},
        {"colour layers ignore the model-view", "ShaderPositionColor_noMVP", farAway,
         Color4B(10, 20, 30, 40), white, nullptr, Color4B(10, 20, 30, 40)},
        {"batched sprites", "ShaderPositionTextureColor", Mat4::IDENTITY,
         Color4B(255, 255, 255, 128), Color4B(200, 100, 50, 255), nullptr,
         Color4B(200, 100, 50, 128)},
        {"batched sprites follow the model-view", "ShaderPositionTextureColor", farAway, white,
         Color4B(200, 100, 50, 255), nullptr, none},
        {"texture only", "ShaderPositionTexture", Mat4::IDENTITY, Color4B(0, 0, 0, 0),
         Color4B(200, 100, 50, 255), nullptr, Color4B(200, 100, 50, 255)},
        {"label", "ShaderLabelNormal", Mat4::IDENTITY, white, Color4B(0, 0, 0, 128),
         textColors(Vec4(1, 0.5f, 0.25f, 1)), Color4B(255, 128, 64, 128)},
        {"label outline inside the outline", "ShaderLabelOutline", Mat4::IDENTITY, white,
         Color4B(255, 0, 0, 128), textColors(Vec4(1, 1, 1, 1), Vec4(1, 0, 0, 1)),
         Color4B(255, 128, 128, 255)},
        {"label outline outside the outline", "ShaderLabelOutline", Mat4::IDENTITY, white,
         Color4B(0, 0, 0, 255), textColors(Vec4(1, 1, 1, 1), Vec4(1, 0, 0, 1)), none},
        {"distance-field label", "ShaderLabelDFNormal", Mat4::IDENTITY, white,
         Color4B(0, 0, 0, 128), textColors(Vec4(0.2f, 0.4f, 0.6f, 1)), Color4B(51, 102, 153, 137)},
        {"distance-field label glow", "ShaderLabelDFGlow", Mat4::IDENTITY, white,
         Color4B(0, 0, 0, 128), textColors(Vec4(0, 0, 1, 1), Vec4(1, 0, 0, 1)),
         Color4B(118, 0, 137, 137)},
        {"alpha test at the threshold", "ShaderPositionTextureColorAlphaTest", Mat4::IDENTITY,
         white, Color4B(200, 100, 50, 255), alphaThreshold(1.0f), none},
        {"alpha test above the threshold", "ShaderPositionTextureColorAlphaTest", Mat4::IDENTITY,
         white, Color4B(200, 100, 50, 255), alphaThreshold(0.99f), Color4B(200, 100, 50, 255)},
        {"grey scale ignores the model-view and the vertex colour", "ShaderUIGrayScale", farAway,
         Color4B(0, 0, 0, 0), Color4B(200, 100, 50, 128), nullptr, Color4B(118, 118, 118, 128)},
    };
    // For example, the first row multiplies the vertex colour by the texel channel by channel: 255
    // × 200 / 255 = 200, 128 × 100 / 255 ≈ 50 and 255 × 50 / 255 = 50, giving (200, 50, 50, 255).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // States are shared per program, so rows that use the same key draw with the same state
        // object. Each row sets the uniforms it needs again.
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(row.key);
        ASSERT_NE(state, nullptr);
        const Color4B got = draw(state, row.modelView, row.vertexColor, row.texel, row.setUniforms);
        // A tolerance of 2 per channel absorbs byte rounding. One alpha-test row shows why the
        // threshold matters: a texel alpha of 255 (1.0) fails a threshold of 1.0 and leaves none,
        // but passes 0.99.
        EXPECT_NEAR(got.r, row.expected.r, 2);
        EXPECT_NEAR(got.g, row.expected.g, 2);
        EXPECT_NEAR(got.b, row.expected.b, 2);
        EXPECT_NEAR(got.a, row.expected.a, 2);
        // A GL error raised while a row draws fails that row, and SCOPED_TRACE names the row.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
}  // namespace engine
