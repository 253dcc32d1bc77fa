/*
 * Checks GLProgramState: the state cache keeps one shared state per program, user uniforms are
 * counted, and repeated values are not sent to GL again. GLCallCounter measures the
 * redundant-value suppression, counting GL calls between a reset and the asserts. Other tests
 * follow the lifetime of uniform callbacks through a shared_ptr use count. One test checks that
 * apply leaves vertex arrays alone when none are configured. Another shows that a retained state
 * keeps its own program working after the Director reset rebuilds the caches.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/renderer/GLCallCounter.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::GLCallCounter;
using test::RendererFixture;

// RendererFixture provides the GL context and its gl member, which reads pixels back.
class GLProgramStateTest : public RendererFixture {};

TEST_F(GLProgramStateTest, OneSharedStatePerProgram) {
    // Looks the program up once by the named constant and once by the literal key. Both lookups
    // must give the same state.
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP"),
              first);
    // Looking the state up by its program instead of by name also finds the same shared state.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(first->getGLProgram()), first);
    EXPECT_EQ(first->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_noMVP"));
    // The cache holds the only reference.
    EXPECT_EQ(first->getReferenceCount(), 1u);

    // An unknown name gives null, and the captured log has to mention the key.
    testing::internal::CaptureStdout();
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("ShaderNoSuchThing"), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ShaderNoSuchThing"), std::string::npos) << log;
}

// Only user uniforms count. ShaderPositionTextureColorAlphaTest declares CC_alpha_value and still
// counts 0, because that uniform is a built-in.
TEST_F(GLProgramStateTest, UniformCountIsTheNumberOfUserUniforms) {
    const struct {
        const char* key;
        std::size_t count;
    } cases[] = {
        {"ShaderPositionTextureColor_noMVP", 0},
        {"ShaderPositionTextureColorAlphaTest", 0},
        {"ShaderPositionTexture_uColor", 1},
        {"ShaderLabelOutline", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.key);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getUniformCount(), c.count);
    }
}

TEST_F(GLProgramStateTest, AnUnchangedValueIsSentOnce) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    // This first apply sends the initial values before the counter is reset, so the counts below
    // cover only the repeated calls.
    state->apply(Mat4::IDENTITY);

    GLCallCounter::reset();
    state->setUniformVec4("u_color", Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    state->apply(Mat4::IDENTITY);
    state->setUniformVec4("u_color", Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    state->apply(Mat4::IDENTITY);
    // Of the two identical setUniformVec4 and apply pairs, only the first sends glUniform4f.
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 1);
    // glUseProgram and the matrix uploads are counted too, so a total of 1 means the two repeated
    // apply calls sent nothing besides the colour.
    EXPECT_EQ(GLCallCounter::total(), 1);

    GLfloat sent[4] = {};
    // Reads the value back from GL to confirm that the one call that was sent really stored it.
    glGetUniformfv(state->getGLProgram()->getProgram(),
                   state->getGLProgram()->getUniform("u_color")->location, sent);
    EXPECT_FLOAT_EQ(sent[2], 0.3f);

    // Names the program does not have are ignored.
    state->setUniformVec4("u_nothing", Vec4(1, 1, 1, 1));
    // A name the program does not have is not stored, so getUniformValue finds nothing.
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);
}

TEST_F(GLProgramStateTest, CallbacksRunOnApplyAndAreDestroyedWhenReplaced) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    ASSERT_NE(state, nullptr);
    // The lambda captures token by value, so token's use count shows whether the state still keeps
    // the lambda.
    auto token = std::make_shared<int>(0);
    int calls = 0;
    GLProgram* seenProgram = nullptr;
    std::string seenName;
    state->setUniformCallback("u_textColor", [token, &calls, &seenProgram, &seenName](
                                                 GLProgram* program, Uniform* uniform) {
        ++calls;
        seenProgram = program;
        seenName = uniform->name;
    });
    // The count is 2 while the stored callback holds its copy of token.
    EXPECT_EQ(token.use_count(), 2);
    // apply calls the callback once and passes the program and the uniform it is bound to.
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenProgram, state->getGLProgram());
    EXPECT_EQ(seenName, "u_textColor");

    state->setUniformCallback("u_textColor", [](GLProgram*, Uniform*) {});
    // Replacing the callback destroys the old lambda, which drops the count back to 1.
    EXPECT_EQ(token.use_count(), 1);

    state->setUniformCallback("u_textColor", [token](GLProgram*, Uniform*) {});
    EXPECT_EQ(token.use_count(), 2);
    // Setting a plain value replaces the callback as well, so the second capturing lambda is
    // destroyed and the count returns to 1.
    state->setUniformVec4("u_textColor", Vec4(1, 1, 1, 1));
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(GLProgramStateTest, ApplyingWithoutEnabledAttributesLeavesTheArraysAlone) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(state, nullptr);
    // Enables only the colour array, so any enable, disable or pointer call made by the state's
    // apply would show up in the counts below.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);

    GLCallCounter::reset();
    // This state has no vertex attributes configured, so neither call touches the arrays and the
    // colour array stays enabled.
    state->applyAttributes(true);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray"), 0);
    EXPECT_EQ(GLCallCounter::count("glVertexAttribPointer"), 0);
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
}

TEST_F(GLProgramStateTest, AHeldStateOutlivesTheProgramCache) {
    GLProgramState* held =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    ASSERT_NE(held, nullptr);
    // The extra reference keeps the state alive through the reset below, which releases the state
    // cache's reference.
    held->retain();
    GLProgram* program = held->getGLProgram();

    // The Director's reset destroys the program cache, then the state cache.
    Director::getInstance()->reset();
    // After the reset, the test's own reference is the state's only one, and the state's reference
    // is its program's only one.
    EXPECT_EQ(held->getReferenceCount(), 1u);
    EXPECT_EQ(program->getReferenceCount(), 1u);

    // New programs are built; the held state keeps its own program, which still draws.
    GLProgramState* fresh =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    ASSERT_NE(fresh, nullptr);
    // The rebuilt caches create a new state and a new program for the same key.
    EXPECT_NE(fresh, held);
    EXPECT_NE(fresh->getGLProgram(), program);

    Mat4 projection;
    // The positions have two components, so z is 0, and a depth range of −1..1 is enough.
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1, 1, &projection);
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    const GLfloat positions[] = {0, 0, 64, 0, 0, 64, 64, 64};
    // Every vertex is opaque green, which is why the centre pixel has to read green 255 and red 0.
    const GLubyte colors[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    // Draws with the held state's old program, not with the one the rebuilt cache holds.
    held->apply(Mat4::IDENTITY);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const host::PixelImage image = gl.readPixels();
    EXPECT_EQ(image.pixel(32, 32)[1], 255);
    EXPECT_EQ(image.pixel(32, 32)[0], 0);

    // Balances the retain above, which lets the held state and its program be destroyed.
    held->release();
}

}  // namespace
}  // namespace engine
