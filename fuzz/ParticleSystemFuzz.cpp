// Particle property lists: the bytes are written as a list file, an emitter is made of it
// (embedded textures take the Base64, inflate and image road), and a few updates run it.
#include <GLES2/gl2.h>
#include <sys/stat.h>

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
#include "engine/scene/ParticleSystemQuad.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/gl/GLContext.h"

namespace {

// A headless GL context for the emitter's buffers and textures, and a folder of its own for
// the list, made once for the whole run.
struct Setup {
    std::unique_ptr<host::GLContext> context;
    std::string folderPath;
    std::string listPath;

    Setup() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
        if (context == nullptr || !context->makeCurrent()) {
            std::fprintf(stderr, "ParticleSystemFuzz: no GL context\n");
            std::abort();
        }
        engine::Configuration::getInstance()->gatherGpuInfo();
        engine::GLStateCache::invalidateStateCache();
        // Texture names in the list are taken from this folder, which holds nothing else; it
        // goes with the run's scratch folder.
        folderPath = fuzz::scratchFolder() + "/particles";
        if (mkdir(folderPath.c_str(), 0700) != 0) {
            std::perror(folderPath.c_str());
            std::abort();
        }
        listPath = folderPath + "/fuzz.plist";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;

    fuzz::writeScratchFile("particles/fuzz.plist", data, size);

    std::srand(1);
    if (engine::ParticleSystemQuad* emitter = engine::ParticleSystemQuad::create(setup.listPath)) {
        emitter->updateWithNoTime();
        for (int i = 0; i < 3; ++i) {
            emitter->update(0.25f);
        }
        emitter->setTotalParticles(emitter->getTotalParticles() + 1);
        emitter->update(0.25f);
    }
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Each input starts from an empty texture cache, so that embedded images are decoded anew.
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
