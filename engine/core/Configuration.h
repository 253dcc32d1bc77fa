#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

/// The engine's version text, "engine 3.6".
const char* engineVersion();

/// The singleton table of engine facts and GPU capabilities. The engine keys are written at
/// creation; the GPU facts once a GL context is current (`gatherGpuInfo`). Before that every
/// capability reads false or 0.
class Configuration : public Ref {
public:
    /// What the GL context reports. Null texts are kept as null and stored as empty strings.
    struct GpuFacts {
        const char* vendor = nullptr;
        const char* renderer = nullptr;
        const char* version = nullptr;
        const char* extensions = nullptr;
        int maxTextureSize = 0;
        int maxTextureUnits = 0;
        int maxSamplesAllowed = 0;
        /// Every OpenGL ES 2.0 context takes textures of any size; tests may say otherwise to
        /// reach the paths that need powers of two.
        bool supportsNPOT = true;
    };

    static Configuration* getInstance();
    static void destroyInstance();

    /// Writes the engine keys; always succeeds.
    bool init();

    /// Reads the facts of the current GL context and stores them.
    void gatherGpuInfo();
    /// Stores facts as `gatherGpuInfo` does after reading them; overwrites earlier ones.
    void storeGpuInfo(const GpuFacts& facts);

    /// Whether the extension string holds the name anywhere; false before it is read.
    bool hasGlExtension(const std::string& name) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    /// ETC1 textures are always decoded in software, whatever the context offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxDirectionalLightsInShader() const { return _maxDirectionalLightsInShader; }
    int getMaxPointLightsInShader() const { return _maxPointLightsInShader; }
    int getMaxSpotLightsInShader() const { return _maxSpotLightsInShader; }

    /// A copy of the stored value, or the default when the key is absent.
    Value getValue(const std::string& key, const Value& defaultValue) const;
    /// The description text of the whole table.
    std::string getInfo() const;

private:
    Configuration() = default;
    ~Configuration() override = default;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy, so that it outlives the context it came from.
    std::string _glExtensions;
    bool _glExtensionsRead = false;
    int _maxDirectionalLightsInShader = 1;
    int _maxPointLightsInShader = 1;
    int _maxSpotLightsInShader = 1;
    ValueMap _values;
};

}  // namespace engine
