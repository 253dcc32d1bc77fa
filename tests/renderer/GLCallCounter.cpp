/*
 * Counts calls to a fixed list of GL functions by defining functions with the GL names themselves.
 * The function list is an X-macro, and each expansion of it yields one view of the same entries:
 * an index enum, a name table and the definitions. Because all three expand the same list in the
 * same order, index k_glX, kNames[k_glX] and s_counts[k_glX] always refer to the same function.
 * Each generated function increments its slot in the shared s_counts array and then calls the GL
 * library's function, which glLibraryFunction looks up on the first call. reset, count and total
 * only read or clear that array.
 */
#include "tests/renderer/GLCallCounter.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "tests/support/GLLibraryFunction.h"

namespace engine {
namespace test {

namespace {

// X(return type, name, parameters, arguments)
#define COUNTED_GL_FUNCTIONS(X)                                                             \
    X(void, glUseProgram, (GLuint program), (program))                                      \
    X(void, glDeleteProgram, (GLuint program), (program))                                   \
    X(void, glEnable, (GLenum cap), (cap))                                                  \
    X(void, glDisable, (GLenum cap), (cap))                                                 \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))              \
    X(void, glActiveTexture, (GLenum texture), (texture))                                   \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))              \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))           \
    X(void, glEnableVertexAttribArray, (GLuint index), (index))                             \
    X(void, glDisableVertexAttribArray, (GLuint index), (index))                            \
    X(void, glVertexAttribPointer,                                                          \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,         \
       const void* pointer),                                                                \
      (index, size, type, normalized, stride, pointer))                                     \
    X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                        \
    X(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))                      \
    X(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))      \
    X(void, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2),              \
      (location, v0, v1, v2))                                                               \
    X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),  \
      (location, v0, v1, v2, v3))                                                           \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value),            \
      (location, count, value))                                                             \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value),            \
      (location, count, value))                                                             \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value),            \
      (location, count, value))                                                             \
    X(void, glUniformMatrix3fv,                                                             \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),           \
      (location, count, transpose, value))                                                  \
    X(void, glUniformMatrix4fv,                                                             \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),           \
      (location, count, transpose, value))                                                  \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))  \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), \
      (mode, count, type, indices))

// The enumerators are k_ followed by the GL name. kCountedFunctions comes after the last one, so
// it equals the number of listed functions (23) and can size both arrays.
enum CountedFunction {
#define ENUMERATE(ret, name, params, args) k_##name,
    COUNTED_GL_FUNCTIONS(ENUMERATE)
#undef ENUMERATE
        kCountedFunctions
};

// Holds the stringized names in enum order, so kNames[i] is the name of the function counted in
// s_counts[i].
const char* const kNames[kCountedFunctions] = {
#define NAME(ret, name, params, args) #name,
    COUNTED_GL_FUNCTIONS(NAME)
#undef NAME
};

// Has static storage, so it starts at zero. Every generated GL function and all three
// GLCallCounter methods share it.
long s_counts[kCountedFunctions] = {};

}  // namespace

// Clears every slot. A test calls this after its setup, so the counts that follow cover only the
// calls it is measuring.
void GLCallCounter::reset() {
    for (long& count : s_counts) {
        count = 0;
    }
}

// Compares the name against each entry of kNames in turn. A name that is not listed, such as
// "glGetError", returns −1, which tells an uncounted function apart from a counted one that was
// called 0 times.
long GLCallCounter::count(const std::string& function) {
    for (int i = 0; i < kCountedFunctions; ++i) {
        if (function == kNames[i]) {
            return s_counts[i];
        }
    }
    return -1;
}

// Adds up every slot. One glUniform4f call and nothing else gives 1, so a test can show that no
// other counted call happened.
long GLCallCounter::total() {
    long sum = 0;
    for (long count : s_counts) {
        sum += count;
    }
    return sum;
}

}  // namespace test
}  // namespace engine

// Each counted function counts the call and forwards it to the GL library's own entry point.
#define DEFINE_COUNTED(ret, name, params, args)                                                 \
    extern "C" ret GL_APIENTRY name params {                                                    \
        static const auto real =                                                                \
            reinterpret_cast<ret(GL_APIENTRY*) params>(engine::test::glLibraryFunction(#name)); \
        ++engine::test::s_counts[engine::test::k_##name];                                       \
        return real args;                                                                       \
    }
// Each expansion defines an extern "C" function with the GL name and signature. Its static local
// pointer is resolved once, on the function's first call. The count is incremented before the call
// is forwarded, and "return real args" also compiles for the void functions listed here.
COUNTED_GL_FUNCTIONS(DEFINE_COUNTED)
#undef DEFINE_COUNTED
