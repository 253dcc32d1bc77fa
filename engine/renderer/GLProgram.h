#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"

namespace engine {

class Director;

/// An active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

/// An active user uniform of a linked program (built-ins, named "CC_...", are not among them).
struct Uniform {
    GLint location;
    GLint size;
    GLenum type;
    std::string name;
};

/// One linked GLSL program. Sources are compiled behind the engine's prelude (precision and the
/// built-in uniform declarations); every attribute name of the engine is bound to its fixed
/// location before linking; uniform values are sent only when they differ from the last value
/// sent to the same location.
class GLProgram : public Ref {
public:
    /// Fixed attribute locations, bound before every link; bit n of the GL state cache's
    /// attribute mask is location n.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_TEX_COORD1 = 3,
        VERTEX_ATTRIB_TEX_COORD2 = 4,
        VERTEX_ATTRIB_TEX_COORD3 = 5,
        VERTEX_ATTRIB_NORMAL = 6,
        VERTEX_ATTRIB_MAX = 7,
    };

    /// The built-in uniforms, in the order of their location table.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX = 1,
        UNIFORM_MV_MATRIX = 2,
        UNIFORM_MVP_MATRIX = 3,
        UNIFORM_NORMAL_MATRIX = 4,
        UNIFORM_TIME = 5,
        UNIFORM_SIN_TIME = 6,
        UNIFORM_COS_TIME = 7,
        UNIFORM_RANDOM01 = 8,
        UNIFORM_SAMPLER0 = 9,
        UNIFORM_SAMPLER1 = 10,
        UNIFORM_SAMPLER2 = 11,
        UNIFORM_SAMPLER3 = 12,
        UNIFORM_MAX = 13,
    };

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;
    static const char* const ATTRIBUTE_NAME_NORMAL;

    /// Names of the built-in uniforms, indexed by the UNIFORM_ values.
    static const char* const UNIFORM_NAMES[UNIFORM_MAX];
    /// The alpha threshold of the alpha-test programs; set by location, not a user uniform.
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    /// Keys of the built-in programs of the shader cache.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;

    GLProgram();
    ~GLProgram() override;

    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    /// Creates the program and compiles and attaches each source given (either may be null).
    /// False, with the stage and GL's message logged, when a source does not compile.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    /// Binds the fixed attribute locations, links, reads the active attributes and user uniforms
    /// and deletes the shaders. False, with GL's message logged, when the link fails.
    bool link();
    /// Looks up the built-in uniforms, makes the program current and points the samplers
    /// CC_Texture0 to CC_Texture3 at units 0 to 3.
    void updateUniforms();
    /// Makes the program current.
    void use();

    void bindAttribLocation(const std::string& attributeName, GLuint index);
    GLint getUniformLocationForName(const char* name) const;
    /// The user uniform of that name, or null.
    Uniform* getUniform(const std::string& name);
    /// The active attribute of that name, or null.
    VertexAttrib* getVertexAttrib(const std::string& name);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                   unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                   unsigned int numberOfArrays);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    /// Sends the built-in uniforms the program uses: projection, model-view, their product,
    /// normal matrix, time and random values.
    void setUniformsForBuiltins(const Mat4& modelView);
    /// The same with the Director's current model-view matrix.
    void setUniformsForBuiltinsWithDirectorModelView();

    virtual std::string getDescription() const;

    GLuint getProgram() const { return _program; }
    /// The location of a built-in uniform (a UNIFORM_ value); −1 when the program lacks it.
    GLint getBuiltInUniformLocation(int index) const { return _builtInUniforms[index]; }
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const {
        return _userUniforms;
    }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const {
        return _vertexAttribs;
    }

protected:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void deleteShaders();
    void parseVertexAttribs();
    void parseUniforms();
    /// True when the bytes differ from those last sent to the location (and records them).
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    GLuint _program;
    GLuint _vertShader;
    GLuint _fragShader;
    GLint _builtInUniforms[UNIFORM_MAX];

    struct Flags {
        bool usesTime = false;
        bool usesNormal = false;
        bool usesMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesRandom = false;
    } _flags;

    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // The last bytes sent to each location; a block only grows.
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;

    Director* _director;
};

}  // namespace engine
