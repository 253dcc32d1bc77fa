/*
 * Builds the engine's built-in GLSL programs once and hands them out by key from a single shared
 * cache. The first getInstance call creates the cache and loads every entry of kBuiltInPrograms.
 * For each entry, loadDefaultGLProgram uses the type to pick a source pair from kSources, adds
 * light-count defines for the lit 3D types, then compiles, links and sets up the built-in
 * uniforms. destroyInstance clears the shared pointer before releasing the cache.
 */
#include "engine/renderer/GLProgramCache.h"

#include <cstdio>
#include <new>
#include <utility>

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Shaders.h"

namespace engine {

namespace {

// Null until the first successful getInstance call, and again after destroyInstance.
GLProgramCache* s_sharedGLProgramCache = nullptr;

// The program types, which select the sources.
enum {
    // Each value is a row index into kSources, so the order here must match the order of the
    // kSources rows.
    kShaderType_PositionTextureColor = 0,
    kShaderType_PositionTextureColor_noMVP,
    kShaderType_PositionTextureColorAlphaTest,
    kShaderType_PositionTextureColorAlphaTestNoMV,
    kShaderType_PositionColor,
    kShaderType_PositionColorTextureAsPointsize,
    kShaderType_PositionColor_noMVP,
    kShaderType_PositionTexture,
    kShaderType_PositionTexture_uColor,
    kShaderType_PositionTextureA8Color,
    kShaderType_Position_uColor,
    kShaderType_PositionLengthTextureColor,
    kShaderType_LabelDistanceFieldNormal,
    kShaderType_LabelDistanceFieldGlow,
    kShaderType_UIGrayScale,
    kShaderType_LabelNormal,
    kShaderType_LabelOutline,
    kShaderType_3DPosition,
    kShaderType_3DPositionTex,
    kShaderType_3DSkinPositionTex,
    kShaderType_3DPositionNormal,
    kShaderType_3DPositionNormalTex,
    kShaderType_3DSkinPositionNormalTex,
    kShaderType_3DParticleTex,
    kShaderType_3DParticleColor,
    kShaderType_3DSkyBox,
    kShaderType_3DTerrain,
    kShaderType_MAX,
};

// One vertex and one fragment source string, passed unchanged to GLProgram::initWithByteArrays
// except for the lit types.
struct ShaderSources {
    const char* vertex;
    const char* fragment;
};

// Indexed by type.
const ShaderSources kSources[kShaderType_MAX] = {
    {shaders::positionTextureColor_vert, shaders::positionTextureColor_frag},
    {shaders::positionTextureColor_noMVP_vert, shaders::positionTextureColor_frag},
    {shaders::positionTextureColor_vert, shaders::positionTextureColorAlphaTest_frag},
    {shaders::positionTextureColor_noMVP_vert, shaders::positionTextureColorAlphaTest_frag},
    {shaders::positionColor_vert, shaders::positionColor_frag},
    {shaders::positionColorTextureAsPointsize_vert, shaders::positionColor_frag},
    {shaders::positionTextureColor_noMVP_vert, shaders::positionColor_frag},
    {shaders::positionTexture_vert, shaders::positionTexture_frag},
    {shaders::positionTexture_vert, shaders::positionTexture_uColor_frag},
    {shaders::positionTextureColor_vert, shaders::positionTextureA8Color_frag},
    {shaders::position_uColor_vert, shaders::positionColor_frag},
    {shaders::positionColorLengthTexture_vert, shaders::positionColorLengthTexture_frag},
    {shaders::positionTextureColor_vert, shaders::labelDistanceFieldNormal_frag},
    {shaders::positionTextureColor_vert, shaders::labelDistanceFieldGlow_frag},
    {shaders::positionTextureColor_noMVP_vert, shaders::positionGrayScale_frag},
    {shaders::positionTextureColor_vert, shaders::labelNormal_frag},
    {shaders::positionTextureColor_vert, shaders::labelOutline_frag},
    {shaders::positionTexture3D_vert, shaders::color3D_frag},
    {shaders::positionTexture3D_vert, shaders::colorTexture3D_frag},
    {shaders::skinPositionTexture3D_vert, shaders::colorTexture3D_frag},
    {shaders::positionNormalTexture3D_vert, shaders::colorNormal3D_frag},
    {shaders::positionNormalTexture3D_vert, shaders::colorNormalTexture3D_frag},
    {shaders::skinPositionNormalTexture3D_vert, shaders::colorNormalTexture3D_frag},
    {shaders::particle3D_vert, shaders::particleTexture3D_frag},
    {shaders::particle3D_vert, shaders::particleColor3D_frag},
    {shaders::skybox3D_vert, shaders::skybox3D_frag},
    {shaders::terrain3D_vert, shaders::terrain3D_frag},
};

// Pairs a cache key with a row of kSources; the key is stored as the map key and the type is only
// used while building.
struct BuiltInProgram {
    const char* key;
    int type;
};

// In load order; the two particle programs come with their types swapped.
const BuiltInProgram kBuiltInPrograms[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kShaderType_PositionTextureColor},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kShaderType_PositionTextureColor_noMVP},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kShaderType_PositionTextureColorAlphaTest},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
     kShaderType_PositionTextureColorAlphaTestNoMV},
    {GLProgram::SHADER_NAME_POSITION_COLOR, kShaderType_PositionColor},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
     kShaderType_PositionColorTextureAsPointsize},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kShaderType_PositionColor_noMVP},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, kShaderType_PositionTexture},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, kShaderType_PositionTexture_uColor},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, kShaderType_PositionTextureA8Color},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, kShaderType_Position_uColor},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, kShaderType_PositionLengthTextureColor},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kShaderType_LabelDistanceFieldNormal},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, kShaderType_LabelDistanceFieldGlow},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, kShaderType_UIGrayScale},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, kShaderType_LabelNormal},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, kShaderType_LabelOutline},
    {GLProgram::SHADER_3D_POSITION, kShaderType_3DPosition},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, kShaderType_3DPositionTex},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, kShaderType_3DSkinPositionTex},
    {GLProgram::SHADER_3D_POSITION_NORMAL, kShaderType_3DPositionNormal},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, kShaderType_3DPositionNormalTex},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, kShaderType_3DSkinPositionNormalTex},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, kShaderType_3DParticleColor},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, kShaderType_3DParticleTex},
    {GLProgram::SHADER_3D_SKYBOX, kShaderType_3DSkyBox},
    {GLProgram::SHADER_3D_TERRAIN, kShaderType_3DTerrain},
};

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedGLProgramCache == nullptr) {
        // The nothrow allocation returns null instead of throwing. The shared pointer then stays
        // null, so a later call tries again.
        GLProgramCache* cache = new (std::nothrow) GLProgramCache();
        if (cache == nullptr) {
            logMessage("GLProgramCache: out of memory creating the shader cache");
            return nullptr;
        }
        // The pointer is published before loading, so a getInstance call reached while loading
        // returns this cache instead of building a second one.
        s_sharedGLProgramCache = cache;
        cache->loadDefaultGLPrograms();
    }
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance() {
    // The pointer is cleared before release, so a getInstance call made during or after the
    // release builds a new cache instead of returning the one being destroyed.
    GLProgramCache* cache = s_sharedGLProgramCache;
    s_sharedGLProgramCache = nullptr;
    if (cache != nullptr) {
        cache->release();
    }
}

GLProgramCache::~GLProgramCache() = default;

// The returned pointer comes from the stored entry without taking a reference. An unknown key
// gives null.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second.get();
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (const BuiltInProgram& builtIn : kBuiltInPrograms) {
        auto program = RefPtr<GLProgram>::adopt(new (std::nothrow) GLProgram());
        // When allocation fails, nothing is stored under this key, so getGLProgram returns null
        // for it while the other built-ins still load.
        if (!program) {
            logMessage("GLProgramCache: out of memory creating the program \"%s\"", builtIn.key);
            continue;
        }
        // A program that fails is still stored, so that its key answers; it draws nothing.
        if (!loadDefaultGLProgram(program.get(), builtIn.type)) {
            logMessage("GLProgramCache: the built-in program \"%s\" failed to build", builtIn.key);
        }
        // emplace leaves an existing entry in place, so if a key is already present the first
        // program stored under it is kept.
        _programs.emplace(builtIn.key, std::move(program));
    }
}

bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    // An out-of-range type returns before anything is compiled, linked or looked up, leaving the
    // program untouched.
    if (type < 0 || type >= kShaderType_MAX) {
        return false;
    }
    const ShaderSources& sources = kSources[type];
    bool built;
    switch (type) {
        case kShaderType_3DPositionNormal:
        case kShaderType_3DPositionNormalTex:
        case kShaderType_3DSkinPositionNormalTex: {
            // For example, with configured limits of 1, 1 and 0, both stages start with three
            // lines such as "#define MAX_DIRECTIONAL_LIGHT_NUM 1". The concatenated temporaries
            // live until the end of the full expression, so both c_str pointers stay valid for the
            // whole initWithByteArrays call.
            const std::string defines = getShaderMacrosForLight();
            built = program->initWithByteArrays((defines + sources.vertex).c_str(),
                                                (defines + sources.fragment).c_str());
            break;
        }
        case kShaderType_Position_uColor:
            built = program->initWithByteArrays(sources.vertex, sources.fragment);
            // The binding is recorded before link() because GL applies attribute bindings at the
            // next link. This puts the shader's "aVertex" at the position location, 0.
            program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
            break;
        default:
            built = program->initWithByteArrays(sources.vertex, sources.fragment);
            break;
    }
    // Linked even after a failed compile, so that the program answers every query safely.
    built = program->link() && built;
    // Runs whatever the build result. Because it makes the program current, the last program
    // loaded is left current after loadDefaultGLPrograms.
    program->updateUniforms();
    return built;
}

// Reads the three per-shader light limits from the shared Configuration each time it is called, so
// programs built later see the current values.
std::string GLProgramCache::getShaderMacrosForLight() const {
    Configuration* configuration = Configuration::getInstance();
    char defines[256];
    // The template is short and each %d adds at most eleven characters, so the result fits in 256
    // bytes. If it ever did not, snprintf would cut it off there, still terminated.
    std::snprintf(defines, sizeof(defines),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxDirectionalLightsInShader(),
                  configuration->getMaxPointLightsInShader(),
                  configuration->getMaxSpotLightsInShader());
    // The std::string is built from the buffer up to its terminating null, so the returned text
    // has no trailing unused bytes.
    return defines;
}

}  // namespace engine
