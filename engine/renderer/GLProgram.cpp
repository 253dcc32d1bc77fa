/*
 * Wraps one GL program. initWithByteArrays compiles the given sources behind a shared precision
 * and built-in-uniform prelude and attaches them. link binds the fixed attribute locations, links,
 * records the active attributes and user uniforms by name, and frees the shader objects;
 * updateUniforms then looks up the built-in uniforms and points the samplers at texture units 0 to
 * 3. Every uniform setter goes through a per-location byte cache, so glUniform is only called when
 * a value changes. setUniformsForBuiltins fills the built-ins for each draw from the Director's
 * matrices, frame time and rand().
 */
#include "engine/renderer/GLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

// The order must match the UNIFORM_ indices: updateUniforms stores the location of entry i in slot
// i, and the flags and setters read slots by those indices.
const char* const GLProgram::UNIFORM_NAMES[UNIFORM_MAX] = {
    "CC_AmbientColor", "CC_PMatrix",  "CC_MVMatrix", "CC_MVPMatrix", "CC_NormalMatrix",
    "CC_Time",         "CC_SinTime",  "CC_CosTime",  "CC_Random01",  "CC_Texture0",
    "CC_Texture1",     "CC_Texture2", "CC_Texture3",
};
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
    "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
    "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE =
    "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
    "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE =
    "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";

namespace {

const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Placed in every shader after the precision lines, so shader sources use these names without
// declaring them; CC_AmbientColor is not among them.
const char* const kBuiltInUniforms =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform mat3 CC_NormalMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "uniform sampler2D CC_Texture2;\n"
    "uniform sampler2D CC_Texture3;\n"
    "//CC INCLUDES END\n\n";

// 2^-31: rand() scaled into [0, 1).
constexpr float kRandomScale = 4.656613e-10f;

// GL's message for a shader or program, without its trailing new lines.
std::string infoLog(GLuint object, bool isShader) {
    GLint length = 0;
    if (isShader) {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The reported length counts the terminating NUL, so 1 or less means there is no message.
    if (length <= 1) {
        return std::string();
    }
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    if (isShader) {
        glGetShaderInfoLog(object, length, &written, &log[0]);
    } else {
        glGetProgramInfoLog(object, length, &written, &log[0]);
    }
    // Trimmed to the characters GL wrote, which drops the terminator.
    log.resize(static_cast<std::size_t>(written));
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) {
        log.pop_back();
    }
    return log;
}

}  // namespace

GLProgram::GLProgram()
    : _program(0),
      _vertShader(0),
      _fragShader(0),
      _builtInUniforms{},
      _director(Director::getInstance()) {}

GLProgram::~GLProgram() {
    // After a link both shaders are already 0, so only the program is deleted.
    deleteShaders();
    if (_program != 0) {
        GLStateCache::deleteProgram(_program);
    }
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    // Built again on the same object: the GL objects of the earlier build go first.
    deleteShaders();
    if (_program != 0) {
        GLStateCache::deleteProgram(_program);
    }
    // A new program object on each build; a build that fails still returns with this program
    // created.
    _program = glCreateProgram();

    // A null source means no shader of that kind is compiled or attached.
    if (vShaderByteArray != nullptr &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        return false;
    }
    if (fShaderByteArray != nullptr &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        return false;
    }

    if (_vertShader != 0) {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader != 0) {
        glAttachShader(_program, _fragShader);
    }
    // Cached values belong to the old program's locations, so they are dropped.
    _hashForUniforms.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == nullptr) {
        return false;
    }
    // GL joins the three strings in order, so the precision lines open the shader and the built-in
    // declarations come before the caller's code.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kBuiltInUniforms,
        source,
    };
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        logMessage("GLProgram: the %s shader does not compile: %s",
                   type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                   infoLog(*shader, true).c_str());
        // On failure the shader object stays in *shader, and deleteShaders frees it on the next
        // build, link or destruction.
        return false;
    }
    return true;
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) {
    // The binding takes effect only at the next link.
    glBindAttribLocation(_program, index, attributeName.c_str());
}

void GLProgram::bindPredefinedVertexAttribs() {
    static const struct {
        const char* name;
        GLuint location;
    } attributeLocations[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : attributeLocations) {
        glBindAttribLocation(_program, attribute.location, attribute.name);
    }
}

bool GLProgram::link() {
    // Bound before linking, since GL applies attribute bindings at link time; the shaders then
    // find position, color and the rest at the fixed VERTEX_ATTRIB_ locations.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        logMessage("GLProgram: program %u does not link: %s", _program,
                   infoLog(_program, false).c_str());
    }

    // Attributes and uniforms are parsed and the shaders freed whatever the link status; only the
    // return value reports a failure.
    parseVertexAttribs();
    parseUniforms();
    // The linked program keeps working after its shaders are deleted; GL frees shaders that are
    // still attached once the program itself goes.
    deleteShaders();
    return status == GL_TRUE;
}

void GLProgram::deleteShaders() {
    if (_vertShader != 0) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader != 0) {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();

    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) {
        return;
    }
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &length);
    if (length < 1) {
        return;
    }
    // One extra char for the terminator written below, in case a name fills the whole buffer.
    std::unique_ptr<GLchar[]> name(new GLchar[static_cast<std::size_t>(length) + 1]);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute{};
        glGetActiveAttrib(_program, static_cast<GLuint>(i), length, nullptr, &attribute.size,
                          &attribute.type, name.get());
        name[length] = '\0';
        attribute.name = name.get();
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.get()));
        // Keyed by name; the location comes from GL, not from the active index i.
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();

    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0) {
        return;
    }
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    if (length < 1) {
        return;
    }
    std::unique_ptr<GLchar[]> name(new GLchar[static_cast<std::size_t>(length) + 1]);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform{};
        glGetActiveUniform(_program, static_cast<GLuint>(i), length, nullptr, &uniform.size,
                           &uniform.type, name.get());
        name[length] = '\0';
        uniform.name = name.get();
        // Built-ins are left out of the map because updateUniforms tracks them in
        // _builtInUniforms.
        if (uniform.name.compare(0, 3, "CC_") == 0) {
            continue;
        }
        // An array is reported with its first index ("u_palette[0]") and stored by its bare name.
        if (length >= 4) {
            // Everything from the last bracket on is cut, so u_palette[0] is stored as u_palette.
            std::string::size_type bracket = uniform.name.rfind('[');
            if (bracket != std::string::npos) {
                uniform.name.erase(bracket);
            }
        }
        // The bare name of an array gives the location of its element 0.
        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        // An unused built-in gets -1, and the flags below let setUniformsForBuiltins skip it.
        _builtInUniforms[i] = glGetUniformLocation(_program, UNIFORM_NAMES[i]);
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform writes to the current program, so this one is made current first.
    use();

    // The samplers CC_Texture0 to CC_Texture3 read texture units 0 to 3; an unused sampler has
    // location -1, which updateUniformLocation rejects.
    for (int unit = 0; unit < 4; ++unit) {
        setUniformLocationWith1i(_builtInUniforms[UNIFORM_SAMPLER0 + unit], unit);
    }
}

void GLProgram::use() {
    GLStateCache::useProgram(_program);
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    return glGetUniformLocation(_program, name);
}

Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

// Returns true when GL must be told: the first value at a location, or bytes that differ from the
// cache; negative locations are never sent. Example: a 64-byte matrix sent twice unchanged returns
// true, then false.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    if (location < 0) {
        return false;
    }
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        const auto* first = static_cast<const unsigned char*>(data);
        _hashForUniforms.emplace(location, std::vector<unsigned char>(first, first + bytes));
        return true;
    }
    std::vector<unsigned char>& cached = it->second;
    // Only a block at least as large as the new value can hold it unchanged.
    if (cached.size() >= bytes && std::memcmp(cached.data(), data, bytes) == 0) {
        return false;
    }
    // The cache only grows: a shorter value overwrites its front, and later compares look at just
    // that many bytes.
    if (cached.size() < bytes) {
        cached.resize(bytes);
    }
    std::memcpy(cached.data(), data, bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3,
                                         GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // numberOfArrays counts single floats here.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // numberOfArrays counts triplets, so the cache compares 12 bytes per element.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    // Nine floats per matrix, passed untransposed in Mat4's column-major order.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    // The Director's current projection matrix is used for both P and MVP.
    const Mat4& projection = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.usesMVP) {
        // Projection times model-view, in that order because the matrices act on column vectors.
        const Mat4 modelViewProjection = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m,
                                        1);
    }
    if (_flags.usesNormal) {
        Mat4 mvInverse = modelView;
        // Translation is zeroed, then inverse and transpose give the matrix that carries normals
        // through the model-view's linear part.
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();  // a singular matrix stays as it is
        mvInverse.transpose();
        // The upper-left 3x3 in column-major order: indices 0 to 2, 4 to 6 and 8 to 10.
        const GLfloat normalMatrix[9] = {
            mvInverse.m[0], mvInverse.m[1], mvInverse.m[2], mvInverse.m[4],  mvInverse.m[5],
            mvInverse.m[6], mvInverse.m[8], mvInverse.m[9], mvInverse.m[10],
        };
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }
    if (_flags.usesTime) {
        // Time advances in whole frames: the frame count times the animation interval.
        const float time =
            static_cast<float>(_director->getTotalFrames() * _director->getAnimationInterval());
        // Example: 600 frames at an interval of 1/60 s give time 10, so CC_Time is (1, 10, 20, 40)
        // and CC_SinTime is (1.25, 2.5, 5, sin 10).
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2,
                                 time * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, sinf(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, cosf(time));
    }
    if (_flags.usesRandom) {
        // Four calls in this order: the C library's sequence is shared with other users.
        const float x = static_cast<float>(rand()) * kRandomScale;
        const float y = static_cast<float>(rand()) * kRandomScale;
        const float z = static_cast<float>(rand()) * kRandomScale;
        const float w = static_cast<float>(rand()) * kRandomScale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

void GLProgram::setUniformsForBuiltinsWithDirectorModelView() {
    // The same as setUniformsForBuiltins, with the top of the Director's model-view stack.
    setUniformsForBuiltins(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

std::string GLProgram::getDescription() const {
    // The object's address in hex, then the program and shader names; both shader names read 0
    // after a link.
    return formatString(
        "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
        reinterpret_cast<std::size_t>(this), static_cast<int>(_program),
        static_cast<int>(_vertShader), static_cast<int>(_fragShader));
}

}  // namespace engine
