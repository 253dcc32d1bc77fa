/*
 * Builds the configuration singleton: getInstance makes it on first call and writes the engine
 * keys, gatherGpuInfo queries the current GL context, and storeGpuInfo copies those facts into
 * typed fields and into the string-keyed value map. Extension support is decided by searching a
 * copied extension string. getValue and getInfo read only the value map. destroyInstance clears
 * the pointer before releasing, so a later getInstance builds a fresh table.
 */
#include "engine/core/Configuration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Holds the one reference that destroyInstance releases.
Configuration* sharedConfiguration = nullptr;

const char* glText(GLenum name) {
    // glGetString answers unsigned bytes; the cast lets them be kept as C text, and a null answer
    // stays null.
    return reinterpret_cast<const char*>(glGetString(name));
}
}  // namespace

const char* engineVersion() {
    return "engine 3.6";
}

Configuration* Configuration::getInstance() {
    if (sharedConfiguration == nullptr) {
        // On allocation failure nothing is cached, so the next call tries again.
        Configuration* configuration = new (std::nothrow) Configuration();
        if (configuration == nullptr) {
            logMessage("Configuration: out of memory creating the configuration table");
            return nullptr;
        }
        configuration->init();
        sharedConfiguration = configuration;
    }
    return sharedConfiguration;
}

void Configuration::destroyInstance() {
    Configuration* configuration = sharedConfiguration;
    // Cleared before release: a getInstance called afterwards builds a new table instead of
    // handing back the released one.
    sharedConfiguration = nullptr;
    if (configuration != nullptr) {
        configuration->release();
    }
}

bool Configuration::init() {
    _values["engine.version"] = Value(engineVersion());
    _values["engine.compiled_with_profiler"] = Value(false);
    _values["engine.compiled_with_gl_state_cache"] = Value(true);
    _values["engine.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGpuInfo() {
    GpuFacts facts;
    facts.vendor = glText(GL_VENDOR);
    facts.renderer = glText(GL_RENDERER);
    facts.version = glText(GL_VERSION);
    facts.extensions = glText(GL_EXTENSIONS);
    // Each limit goes into a field that starts at 0; a query the context rejects leaves that 0 in
    // place.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &facts.maxSamplesAllowed);
    // A context without the multisample extension rejects that query and leaves the limit at 0;
    // its error must not be left behind for the next caller of glGetError to find.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The NPOT flag is never queried: facts keeps its default of true.
    storeGpuInfo(facts);
}

void Configuration::storeGpuInfo(const GpuFacts& facts) {
    _values["gl.vendor"] = Value(facts.vendor);
    _values["gl.renderer"] = Value(facts.renderer);
    _values["gl.version"] = Value(facts.version);

    // A null extension text becomes empty, so every later extension test answers false.
    _glExtensions = facts.extensions != nullptr ? facts.extensions : "";
    // From here hasGlExtension searches the string; before, it answers false for any name.
    _glExtensionsRead = true;

    _maxTextureSize = facts.maxTextureSize;
    _values["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = facts.maxTextureUnits;
    _values["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = facts.maxSamplesAllowed;
    _values["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // Recorded for the table and its description; the supportsETC accessor ignores this field.
    _supportsETC1 = hasGlExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _values["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = hasGlExtension("GL_EXT_texture_compression_s3tc");
    _values["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = hasGlExtension("GL_AMD_compressed_ATC_texture");
    _values["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = hasGlExtension("GL_IMG_texture_compression_pvrtc");
    _values["gl.supports_PVRTC"] = Value(_supportsPVRTC);

    _supportsNPOT = facts.supportsNPOT;
    _values["gl.supports_NPOT"] = Value(_supportsNPOT);

    // A substring test, so the name with three 8s also finds the extension that ends in four.
    _supportsBGRA8888 = hasGlExtension("GL_IMG_texture_format_BGRA888");
    _values["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = hasGlExtension("GL_EXT_discard_framebuffer");
    _values["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    // Part of several vendors' extension names, e.g. GL_OES_vertex_array_object, so any of them
    // sets the flag.
    _supportsShareableVAO = hasGlExtension("vertex_array_object");
    _values["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

bool Configuration::hasGlExtension(const std::string& name) const {
    // A substring search: e.g. GL_EXT_texture would also be found inside
    // GL_EXT_texture_compression_s3tc.
    return _glExtensionsRead && _glExtensions.find(name) != std::string::npos;
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _values.find(key);
    // Returned by value, so later writes to the table do not reach the caller's result.
    return it != _values.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const {
    // Wraps the whole map in a Value and returns that Value's description text.
    return Value(_values).getDescription();
}

}  // namespace engine
