/*
 * Checks that GLStateCache passes a state change on to GL only when it differs from what the cache
 * has recorded, and that GL still ends up holding the requested state. The fixture builds small
 * programs and reads state straight from GL: the active unit, 2D texture bindings and array enable
 * flags. Each case first calls invalidateStateCache, so state recorded in one case cannot hide
 * calls in the next. The table test counts the calls that reach GL. Other tests cover out-of-range
 * texture units and invalidation, and a seeded random test compares GL's state after each step
 * with a model of what callers asked for.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/renderer/GLStateCache.h"
#include "host/gl/GLContext.h"
#include "tests/renderer/GLCallCounter.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::GLCallCounter;
using test::RendererFixture;

class GLStateCacheTest : public RendererFixture {
protected:
    // Returns a program built from two one-line shaders. It serves only as a name that useProgram
    // and GL_CURRENT_PROGRAM can be compared against.
    GLuint makeProgram() {
        static const char* const vertex =
            "attribute vec4 a_position;\n"
            "void main() { gl_Position = a_position; }\n";
        static const char* const fragment = "void main() { gl_FragColor = vec4(1.0); }\n";
        GLuint program = glCreateProgram();
        for (GLenum type : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
            GLuint shader = glCreateShader(type);
            const char* source = type == GL_VERTEX_SHADER ? vertex : fragment;
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // Deleting a shader right after attaching it only flags it; GL keeps it alive until
            // the program it is attached to is deleted.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        return program;
    }

    static GLint integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // The 2D texture bound on a unit; leaves the active unit as it was.
    static GLint boundTexture(GLuint unit) {
        const GLint active = integer(GL_ACTIVE_TEXTURE);
        glActiveTexture(GL_TEXTURE0 + unit);
        const GLint texture = integer(GL_TEXTURE_BINDING_2D);
        glActiveTexture(static_cast<GLenum>(active));
        return texture;
    }

    // Asks GL itself rather than the cache, so a check fails when the cache skipped a call that GL
    // needed.
    static bool arrayEnabled(GLuint index) {
        GLint enabled = GL_FALSE;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled == GL_TRUE;
    }
};

TEST_F(GLStateCacheTest, CallsReachGLOnlyOnAChange) {
    const GLuint program = makeProgram();
    struct Case {
        const char* name;
        std::function<void()> prepare;  // not counted
        std::function<void()> calls;
        // Pairs of GL function name and call count. The total is checked against their sum, so any
        // call not listed also fails the case.
        std::vector<std::pair<const char*, long>> expected;
    } cases[] = {
        {"blend off, then on again",
         [] {},
         [] {
             // The pair (GL_ONE, GL_ZERO) turns blending off with a single glDisable and no
             // glBlendFunc. The next pair costs glEnable plus glBlendFunc, and the repeated pair
             // costs nothing, giving 1, 1 and 1.
             GLStateCache::blendFunc(GL_ONE, GL_ZERO);
             GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
             GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
         },
         {{"glDisable", 1}, {"glEnable", 1}, {"glBlendFunc", 1}}},
        {"the first bind switches the unit, as it is not known",
         [] {},
         [] { GLStateCache::bindTexture2D(5); },
         {{"glActiveTexture", 1}, {"glBindTexture", 1}}},
        {"one texture on two units, then again on the second",
         [] {},
         [] {
             // Unit 1 and then unit 0 each need a unit switch and a bind, so both counts are 2.
             // The third call names the active unit and its current texture, so nothing is sent.
             GLStateCache::bindTexture2DN(1, 5);
             GLStateCache::bindTexture2DN(0, 5);
             GLStateCache::bindTexture2DN(0, 5);
         },
         {{"glActiveTexture", 2}, {"glBindTexture", 2}}},
        {"a deleted name re-created and bound",
         [] {
             GLStateCache::bindTexture2DN(0, 7);
             GLStateCache::bindTexture2DN(2, 7);
         },
         [] {
             // After the deletion the cache must forget name 7 on both units. Otherwise the two
             // binds below would be skipped and the re-created name would stay unbound. Unit 2 is
             // active after prepare, so reaching unit 0 and then unit 2 costs two switches.
             GLStateCache::deleteTexture(7);
             GLStateCache::bindTexture2DN(0, 7);
             GLStateCache::bindTexture2DN(2, 7);
         },
         {{"glDeleteTextures", 1}, {"glBindTexture", 2}, {"glActiveTexture", 2}}},
        {"mask 7 twice, then 1",
         [] {},
         [] {
             // Mask 7 enables arrays 0, 1 and 2, which is three calls. Repeating it sends nothing.
             // Mask 1 keeps array 0 and disables arrays 1 and 2, which is two calls.
             GLStateCache::enableVertexAttribs(7);
             GLStateCache::enableVertexAttribs(7);
             GLStateCache::enableVertexAttribs(1);
         },
         {{"glEnableVertexAttribArray", 3}, {"glDisableVertexAttribArray", 2}}},
        {"the same program twice",
         [] {},
         [program] {
             GLStateCache::useProgram(program);
             GLStateCache::useProgram(program);
         },
         {{"glUseProgram", 1}}},
        {"everything reaches GL again after invalidating",
         [program] {
             GLStateCache::useProgram(program);
             GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);
             GLStateCache::bindTexture2D(9);
             GLStateCache::enableVertexAttribs(3);
             // After invalidating, the cache treats every value as unknown, so each repeated
             // request below reaches GL again. Mask 3 needs only two enables, because invalidation
             // already disabled the arrays.
             GLStateCache::invalidateStateCache();
         },
         [program] {
             GLStateCache::useProgram(program);
             GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);
             GLStateCache::bindTexture2D(9);
             GLStateCache::enableVertexAttribs(3);
         },
         {{"glUseProgram", 1},
          {"glEnable", 1},
          {"glBlendFunc", 1},
          {"glActiveTexture", 1},
          {"glBindTexture", 1},
          {"glEnableVertexAttribArray", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is invalidated before prepare and the counter is reset after it, so only the
        // calls made in calls are counted, whatever the previous case left behind.
        GLStateCache::invalidateStateCache();
        c.prepare();
        GLCallCounter::reset();
        c.calls();
        long expectedTotal = 0;
        for (const auto& expected : c.expected) {
            EXPECT_EQ(GLCallCounter::count(expected.first), expected.second) << expected.first;
            expectedTotal += expected.second;
        }
        EXPECT_EQ(GLCallCounter::total(), expectedTotal);
    }
    glDeleteProgram(program);
}

// Units 16 and 40 lie outside the range the cache accepts. No GL call at all may be made for them,
// not even a unit switch.
TEST_F(GLStateCacheTest, ATextureUnitOutOfRangeIsIgnoredWithALogLine) {
    GLCallCounter::reset();
    testing::internal::CaptureStdout();
    GLStateCache::bindTexture2DN(16, 3);
    GLStateCache::bindTextureN(40, 3, GL_TEXTURE_CUBE_MAP);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GLCallCounter::total(), 0);
    EXPECT_NE(log.find("texture unit 16 ignored"), std::string::npos) << log;
    EXPECT_NE(log.find("texture unit 40 ignored"), std::string::npos) << log;
}

TEST_F(GLStateCacheTest, InvalidatingDisablesTheArraysAndUnbindsTheVertexArrayObject) {
    // The vertex array object entry point is looked up by name through the host context, and the
    // test stops if the extension is missing.
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    GLuint vao = 0;
    auto genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(
        host::GLContext::getProcAddress("glGenVertexArraysOES"));
    ASSERT_NE(genVertexArrays, nullptr);
    genVertexArrays(1, &vao);

    GLStateCache::enableVertexAttribs(5);
    // Arrays switched on behind the cache, as while a vertex array object is built.
    glEnableVertexAttribArray(3);
    // Arrays 0 and 2 come from mask 5 and array 3 was enabled directly. All three belong to the
    // default vertex array, which is current again once invalidation unbinds the object.
    GLStateCache::bindVAO(vao);
    ASSERT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));

    GLStateCache::invalidateStateCache();
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    // Array 3 is checked along with the others: invalidation disables every array, not only the
    // ones the cache enabled.
    for (GLuint i = 0; i < 16; ++i) {
        EXPECT_FALSE(arrayEnabled(i)) << i;
    }
    // What the cache now records is true: asking for array 0 alone enables only it.
    GLStateCache::enableVertexAttribs(1);
    EXPECT_TRUE(arrayEnabled(0));
    EXPECT_FALSE(arrayEnabled(2));
}

TEST_F(GLStateCacheTest, RandomCallSequencesKeepGLInAgreement) {
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    auto genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(
        host::GLContext::getProcAddress("glGenVertexArraysOES"));
    ASSERT_NE(genVertexArrays, nullptr);
    GLuint vaos[2] = {};
    genVertexArrays(2, vaos);
    GLuint programs[3] = {makeProgram(), makeProgram(), makeProgram()};
    const GLuint textures[] = {0, 11, 12, 13};
    const GLenum factors[][2] = {{GL_ONE, GL_ZERO},
                                 {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                 {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                 {GL_SRC_ALPHA, GL_ONE}};

    // Fixed seeds 1 to 20 make any failing sequence repeatable from the seed and step in the
    // trace.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // Returns a uniform value from 0 to n − 1; for example, pick(8) chooses one of the eight
        // operations.
        auto pick = [&random](int n) {
            return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random));
        };

        // What callers asked for; −1 where GL's value is not pinned down by the requests.
        GLStateCache::invalidateStateCache();
        GLint program = -1;
        GLint blend = -1;
        GLint bound[4] = {-1, -1, -1, -1};
        // Mask 0 and no bound object match what invalidation leaves in GL, as the previous test
        // checks.
        uint32_t mask = 0;
        GLuint vao = 0;

        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            // The active unit is checked only when a bind changes a binding. Otherwise the cache
            // may rightly skip the switch and leave another unit active.
            int activeExpected = -1;
            switch (pick(8)) {
                case 0:
                    program = static_cast<GLint>(programs[pick(3)]);
                    GLStateCache::useProgram(static_cast<GLuint>(program));
                    break;
                case 1: {
                    // GL keeps a deleted current program in use; the cache forgets it. A new
                    // program may get the deleted one's name.
                    const int victim = pick(3);
                    GLStateCache::deleteProgram(programs[victim]);
                    if (static_cast<GLint>(programs[victim]) == program) {
                        program = -1;
                    }
                    // The replacement may reuse the deleted name, so a later useProgram with that
                    // name must still reach GL.
                    programs[victim] = makeProgram();
                    break;
                }
                case 2:
                    blend = pick(4);
                    GLStateCache::blendFunc(factors[blend][0], factors[blend][1]);
                    break;
                case 3: {
                    const int unit = pick(4);
                    const GLint texture = static_cast<GLint>(textures[pick(4)]);
                    if (bound[unit] != texture) {
                        activeExpected = unit;
                    }
                    bound[unit] = texture;
                    GLStateCache::bindTexture2DN(static_cast<GLuint>(unit),
                                                 static_cast<GLuint>(texture));
                    break;
                }
                case 4: {
                    // Index 0 is skipped, so texture name 0 is never deleted.
                    const GLuint texture = textures[1 + pick(3)];
                    GLStateCache::deleteTexture(texture);
                    // Deleting a texture sets its bindings back to 0; the model does the same on
                    // every unit that held it.
                    for (GLint& t : bound) {
                        if (t == static_cast<GLint>(texture)) {
                            t = 0;
                        }
                    }
                    break;
                }
                case 5:
                    // A 16-bit mask covers arrays 0 to 15, the ones checked below. The model also
                    // expects enableVertexAttribs to leave no vertex array object bound.
                    mask = static_cast<uint32_t>(pick(0x10000));
                    vao = 0;
                    GLStateCache::enableVertexAttribs(mask);
                    break;
                case 6:
                    // Half the picks unbind, and the other half bind one of the two objects.
                    vao = pick(2) == 0 ? 0 : vaos[pick(2)];
                    GLStateCache::bindVAO(vao);
                    break;
                case 7:
                    // Other code changed GL behind the cache, then told it so.
                    glUseProgram(0);
                    glDisable(GL_BLEND);
                    glActiveTexture(GL_TEXTURE3);
                    glBindTexture(GL_TEXTURE_2D, 0);
                    GLStateCache::invalidateStateCache();
                    // Program and blend become unknown. Unit 3 was set to 0 directly, while the
                    // other units keep what the model recorded. Invalidation disables the arrays
                    // and unbinds the object, which gives mask 0 and vao 0.
                    program = blend = -1;
                    bound[3] = 0;
                    mask = 0;
                    vao = 0;
                    break;
            }

            if (program != -1) {
                EXPECT_EQ(integer(GL_CURRENT_PROGRAM), program);
            }
            if (blend != -1) {
                // When the pair turns blending off, only the disabled flag is checked. Turning
                // blending off sends no glBlendFunc, so GL's factors stay whatever they were.
                const bool off = factors[blend][0] == GL_ONE && factors[blend][1] == GL_ZERO;
                EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, !off);
                if (!off) {
                    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), static_cast<GLint>(factors[blend][0]));
                    EXPECT_EQ(integer(GL_BLEND_DST_RGB), static_cast<GLint>(factors[blend][1]));
                }
            }
            if (activeExpected != -1) {
                EXPECT_EQ(integer(GL_ACTIVE_TEXTURE),
                          static_cast<GLint>(GL_TEXTURE0 + activeExpected));
            }
            for (GLuint unit = 0; unit < 4; ++unit) {
                if (bound[unit] != -1) {
                    EXPECT_EQ(boundTexture(unit), bound[unit]) << "unit " << unit;
                }
            }
            EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));
            // Enable flags belong to the bound vertex array object, so the mask is compared only
            // when none is bound.
            if (vao == 0) {
                for (GLuint i = 0; i < 16; ++i) {
                    EXPECT_EQ(arrayEnabled(i), ((mask >> i) & 1) != 0) << "array " << i;
                }
            }
            // Ends the test at the first failing step, so later steps do not add errors that
            // follow from that one.
            if (HasFailure()) {
                return;
            }
        }
    }
    // Deletes the programs held at the end, including any that replaced deleted ones.
    for (GLuint p : programs) {
        glDeleteProgram(p);
    }
}

}  // namespace
}  // namespace engine
