// Character-map property lists: the bytes are written as a list beside a small grid image, a
// font is made of the list, and its atlas is built.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontCharMap.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/gl/GLContext.h"
#include "host/gl/PixelImage.h"

namespace {

// A headless GL context for the textures, and the grid image "grid.png" (64 × 32 pixels) that
// lists may name, made once for the whole run.
struct Setup {
    std::unique_ptr<host::GLContext> context;

    Setup() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
        if (context == nullptr || !context->makeCurrent()) {
            std::fprintf(stderr, "FontCharMapFuzz: no GL context\n");
            std::abort();
        }
        engine::Configuration::getInstance()->gatherGpuInfo();
        engine::GLStateCache::invalidateStateCache();
        host::PixelImage grid{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
        if (!host::writePng(grid, fuzz::scratchFolder() + "/grid.png")) {
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    using namespace engine;
    const std::string path = fuzz::writeScratchFile("fuzz.plist", data, size);
    if (FontCharMap* font = FontCharMap::create(path)) {
        if (font->getItemWidth() < 1 || font->getItemHeight() < 1) {
            fuzz::fail("a font with cells smaller than one unit");
        }
        if (FontAtlas* atlas = font->createFontAtlas()) {
            FontLetterDefinition def;
            atlas->getLetterDefinitionForChar(static_cast<char16_t>(font->getStartChar()), def);
            atlas->release();
        }
    }
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Each input loads its image afresh.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
