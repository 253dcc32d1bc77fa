/*
 * Checks GLProgram on small shaders built inside the tests. It covers which uniforms and
 * attributes are found after linking, and that a uniform value reaches GL only when its bytes
 * change. It also covers rebuilding a program, compile and link failures, and the built-in
 * uniforms set from the Director's matrices, the frame time and the C library's rand.
 * ProgramHolder owns each program for one scope, and build compiles, links and calls
 * updateUniforms in the order every test needs. GLCallCounter counts the calls that reach GL
 * between a reset and the asserts. read fetches a built-in uniform's current value straight from
 * GL.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/renderer/GLProgram.h"
#include "host/app/Clock.h"
#include "tests/renderer/GLCallCounter.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::GLCallCounter;
using test::RendererFixture;

// Releases a program at the end of a scope.
struct ProgramHolder {
    // The program is created with new and released once when the holder is destroyed.
    GLProgram* program = new GLProgram();
    ~ProgramHolder() { program->release(); }
    // Forwards member access to the program. build still needs the raw pointer, so tests pass
    // program.program to it.
    GLProgram* operator->() const { return program; }
};

class GLProgramTest : public RendererFixture {
protected:
    // Compiles and links; the test fails on any error.
    static void build(GLProgram* program, const char* vertex, const char* fragment) {
        // Inside a void helper, a failed ASSERT returns from the helper only, and the calling test
        // continues.
        ASSERT_TRUE(program->initWithByteArrays(vertex, fragment));
        ASSERT_TRUE(program->link());
        // Runs after a successful link and before any test queries built-in locations or user
        // uniforms.
        program->updateUniforms();
    }

    // Sixteen floats hold the largest built-in, a mat4. Smaller uniforms fill only the first
    // entries, and the rest stay zero.
    static std::array<GLfloat, 16> read(GLProgram* program, int builtIn) {
        std::array<GLfloat, 16> values{};
        glGetUniformfv(program->getProgram(), program->getBuiltInUniformLocation(builtIn),
                       values.data());
        return values;
    }
};

// Has one attribute and no uniforms, so in each test that uses it the fragment shader alone
// supplies the uniforms.
const char* const kPositionOnly = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

TEST_F(GLProgramTest, ListsUserUniformsAndAttributesAfterLinking) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        std::map<std::string, GLint> uniformSizes;  // user uniform -> array size
        // Expected attribute locations are checked only when they are 0 or more. A value of −1
        // means only the name and GL's own location are compared.
        std::map<std::string, GLint> attributes;    // name -> location, −1 for the linker's
    } cases[] = {
        {"a colour uniform",
         kPositionOnly,
         "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n",
         {{"u_color", 1}},
         {{"a_position", 0}}},
        {"built-ins only",
         R"(attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;
            varying vec4 v_color; varying vec2 v_texCoord;
            void main() { gl_Position = CC_MVPMatrix * a_position; v_color = a_color;
                          v_texCoord = a_texCoord; })",
         R"(varying vec4 v_color; varying vec2 v_texCoord;
            void main() { gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord); })",
         {},
         {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}}},
        {"an array under its bare name, the alpha threshold left out",
         R"(attribute vec4 a_position; attribute vec3 a_normal; attribute vec2 a_extra;
            uniform float u_weights[3];
            void main() { gl_Position = a_position * (u_weights[0] + u_weights[2]) +
                                        vec4(a_normal, a_extra.x); })",
         R"(uniform float CC_alpha_value;
            void main() { if (CC_alpha_value > 0.5) discard; gl_FragColor = vec4(1.0); })",
         {{"u_weights", 3}},
         {{"a_position", 0}, {"a_normal", 6}, {"a_extra", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHolder program;
        build(program.program, c.vertex, c.fragment);

        // The size checks rule out extra entries, and the loops check each expected one.
        EXPECT_EQ(program->getUserUniforms().size(), c.uniformSizes.size());
        for (const auto& expected : c.uniformSizes) {
            Uniform* uniform = program->getUniform(expected.first);
            ASSERT_NE(uniform, nullptr) << expected.first;
            EXPECT_EQ(uniform->name, expected.first);
            EXPECT_EQ(uniform->size, expected.second);
            // The stored location must equal the location GL gives for the bare name.
            EXPECT_EQ(uniform->location,
                      glGetUniformLocation(program->getProgram(), expected.first.c_str()));
        }
        EXPECT_EQ(program->getVertexAttribs().size(), c.attributes.size());
        for (const auto& expected : c.attributes) {
            VertexAttrib* attribute = program->getVertexAttrib(expected.first);
            ASSERT_NE(attribute, nullptr) << expected.first;
            const GLint linked = glGetAttribLocation(program->getProgram(), expected.first.c_str());
            EXPECT_EQ(static_cast<GLint>(attribute->index), linked);
            if (expected.second >= 0) {
                EXPECT_EQ(linked, expected.second) << expected.first;
            }
        }
    }
}

TEST_F(GLProgramTest, SendsAUniformOnlyWhenItsBytesChange) {
    ProgramHolder program;
    build(program.program, kPositionOnly, R"(
        uniform vec4 u_color;
        uniform float u_values[4];
        void main() { gl_FragColor = u_color * (u_values[0] + u_values[3]); })");
    // glUniform calls apply to the current program, so it is made current before values are sent.
    program->use();
    const GLint color = program->getUniform("u_color")->location;
    const GLint values = program->getUniform("u_values")->location;

    // Counting starts only after the build and use, so setup calls are not counted.
    GLCallCounter::reset();
    program->setUniformLocationWith4f(color, 1, 2, 3, 4);
    program->setUniformLocationWith4f(color, 1, 2, 3, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 1);
    program->setUniformLocationWith4f(color, 1, 2, 3, 5);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 2);
    // Only as many bytes as the new value has are compared: the first two floats match.
    program->setUniformLocationWith2f(color, 1, 2);
    EXPECT_EQ(GLCallCounter::count("glUniform2f"), 0);
    // A location that does not exist is never sent.
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 2);

    // An array that grows at one location: its cached block grows with it (ASan checks reads).
    const GLfloat one[1] = {7};
    const GLfloat four[4] = {7, 8, 9, 10};
    // Traced call by call: the first call sends one float (1). Four floats are a different value,
    // so they are sent (2). The same four floats are skipped. The final one float, 7, matches the
    // first bytes of the stored 7, 8, 9, 10 and is skipped too, leaving 2.
    program->setUniformLocationWith1fv(values, one, 1);
    program->setUniformLocationWith1fv(values, four, 4);
    program->setUniformLocationWith1fv(values, four, 4);
    program->setUniformLocationWith1fv(values, one, 1);
    EXPECT_EQ(GLCallCounter::count("glUniform1fv"), 2);
    GLfloat sent[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Reads each array element at location values + i.
        glGetUniformfv(program->getProgram(), values + i, &sent[i]);
    }
    EXPECT_EQ(sent[3], 10.0f);
}

TEST_F(GLProgramTest, BuildingAgainReplacesTheGLProgramAndForgetsSentValues) {
    const char* const fragment = "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n";
    ProgramHolder program;
    build(program.program, kPositionOnly, fragment);
    // Keeps the first GL name to compare it with the name after the rebuild.
    const GLuint first = program->getProgram();
    program->setUniformLocationWith4f(program->getUniform("u_color")->location, 1, 2, 3, 4);

    // Building again creates a new GL program, deletes the old one and makes the new one current.
    // The same value is then sent again, because the values stored for the old program were
    // dropped.
    build(program.program, kPositionOnly, fragment);
    EXPECT_NE(program->getProgram(), first);
    EXPECT_EQ(glIsProgram(first), GL_FALSE);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
    GLCallCounter::reset();
    program->setUniformLocationWith4f(program->getUniform("u_color")->location, 1, 2, 3, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 1);
}

TEST_F(GLProgramTest, CompileAndLinkFailuresReturnFalseAndLog) {
    {
        ProgramHolder program;
        testing::internal::CaptureStdout();
        // A fragment shader that does not compile makes initWithByteArrays return false, and the
        // failure is logged on stdout.
        EXPECT_FALSE(program->initWithByteArrays(kPositionOnly, "void main() { nonsense; }"));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("fragment shader does not compile"), std::string::npos) << log;
    }
    {
        // The fragment stage reads a varying the vertex stage never declares.
        ProgramHolder program;
        // Both stages compile here, so the failure appears only at link time.
        ASSERT_TRUE(program->initWithByteArrays(
            kPositionOnly, "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }"));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(program->link());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("does not link"), std::string::npos) << log;
        // Still safe to use: nothing is found and nothing is sent.
        program->updateUniforms();
        EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
        EXPECT_EQ(program->getUniform("u_color"), nullptr);
        // Drains GL's error flags so that errors from the failed program do not reach a later
        // glGetError check.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

// Uses every built-in that the program sets from the Director and the C library.
const char* const kBuiltInsVertex = R"(
attribute vec4 a_position;
varying vec4 v_sum;
void main()
{
    gl_Position = CC_MVPMatrix * a_position + CC_PMatrix * a_position + CC_MVMatrix * a_position;
    v_sum = vec4(CC_NormalMatrix * a_position.xyz, 1.0) + CC_Time + CC_SinTime + CC_CosTime +
            CC_Random01;
}
)";
const char* const kBuiltInsFragment = R"(
varying vec4 v_sum;
void main() { gl_FragColor = v_sum; }
)";

// Advances the clock and draws frames, then builds a program and checks each built-in uniform
// against values it computes itself.
TEST_F(GLProgramTest, BuiltInUniformsFollowTheDirector) {
    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    // 120 frames at an interval of 1/60 s make 2 s, and the expected time values below are derived
    // from those 2 s.
    for (int frame = 0; frame < 120; ++frame) {
        host::Clock::advanceRefreshes(1);
        director->drawFrame();
    }
    ASSERT_EQ(director->getTotalFrames(), 120u);
    ASSERT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);

    ProgramHolder program;
    build(program.program, kBuiltInsVertex, kBuiltInsFragment);

    // A rotation followed by a translation.
    Mat4 rotation;
    // The components square to 0.01 + 0.09 + 0.25 + 0.65 = 1, so the quaternion is a unit
    // rotation.
    Mat4::createRotation(Quaternion(0.1f, 0.3f, 0.5f, std::sqrt(0.65f)), &rotation);
    Mat4 translation;
    Mat4::createTranslation(5, -7, 11, &translation);
    // The translation sits only in the fourth column, so the upper 3 × 3 block of the model-view
    // is the rotation.
    const Mat4 modelView = translation * rotation;

    // Seeding first makes the random values drawn inside setUniformsForBuiltins repeatable, so
    // reseeding below reproduces them.
    srand(4242);
    program->use();
    program->setUniformsForBuiltins(modelView);

    const auto mvp = read(program.program, GLProgram::UNIFORM_MVP_MATRIX);
    // The MVP uniform must equal projection × model-view, using the projection loaded into the
    // Director above.
    const Mat4 expectedMVP = projection * modelView;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(mvp[i], expectedMVP.m[i]) << i;
    }
    const auto p = read(program.program, GLProgram::UNIFORM_P_MATRIX);
    const auto mv = read(program.program, GLProgram::UNIFORM_MV_MATRIX);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p[i], projection.m[i]) << i;
        EXPECT_FLOAT_EQ(mv[i], modelView.m[i]) << i;
    }
    // The inverse transpose of a rotation is the rotation itself.
    const auto normal = read(program.program, GLProgram::UNIFORM_NORMAL_MATRIX);
    // These are the indices of the upper 3 × 3 block within a column-major 4 × 4: columns 0..2,
    // rows 0..2.
    const int upperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(normal[i], rotation.m[upperLeft[i]], 1e-6) << i;
    }

    const auto time = read(program.program, GLProgram::UNIFORM_TIME);
    // With 2 s elapsed, the four components are 2 / 10, 2, 2 × 2 and 2 × 4.
    EXPECT_FLOAT_EQ(time[0], 0.2f);
    EXPECT_FLOAT_EQ(time[1], 2.0f);
    EXPECT_FLOAT_EQ(time[2], 4.0f);
    EXPECT_FLOAT_EQ(time[3], 8.0f);
    const auto sinTime = read(program.program, GLProgram::UNIFORM_SIN_TIME);
    // The first component is 2 / 8 and the last is sin 2. For CosTime, component 2 is 2 / 2 and
    // the last is cos 2.
    EXPECT_FLOAT_EQ(sinTime[0], 0.25f);
    EXPECT_FLOAT_EQ(sinTime[3], sinf(2.0f));
    const auto cosTime = read(program.program, GLProgram::UNIFORM_COS_TIME);
    EXPECT_FLOAT_EQ(cosTime[2], 1.0f);
    EXPECT_FLOAT_EQ(cosTime[3], cosf(2.0f));

    // Four values of the C library's sequence, in call order.
    srand(4242);
    // Reseeding with the same seed reproduces the four values drawn when setUniformsForBuiltins
    // ran, in the same order and scaled by the same factor.
    const auto random = read(program.program, GLProgram::UNIFORM_RANDOM01);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(random[i], static_cast<float>(rand()) * 4.656613e-10f) << i;
    }

    // Sent again with the same values (the same random sequence too), nothing reaches GL.
    srand(4242);
    GLCallCounter::reset();
    // The matrices, the time and the reseeded random values all match what was stored, so no
    // counted call, not even glUseProgram, reaches GL.
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 0);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix3fv"), 0);
    EXPECT_EQ(GLCallCounter::total(), 0);
}

TEST_F(GLProgramTest, BuiltInsThatAreNotUsedAreNotSent) {
    ProgramHolder program;
    // The program uses only CC_PMatrix and CC_SinTime, so every other built-in has no location.
    build(program.program, R"(
        attribute vec4 a_position;
        void main() { gl_Position = CC_PMatrix * a_position + CC_SinTime; })",
          "void main() { gl_FragColor = vec4(1.0); }");
    srand(7);
    GLCallCounter::reset();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The projection and the three time uniforms (of which only one exists) are sent.
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 1);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix3fv"), 0);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 1);
    // No random values were drawn from the C library.
    const int next = rand();
    srand(7);
    EXPECT_EQ(next, rand());
}

}  // namespace
}  // namespace engine
