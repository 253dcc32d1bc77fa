/*
 * Owns the process-wide map from each program to its single GLProgramState. getInstance creates
 * the cache lazily. getGLProgramState returns the stored state, or makes, initialises and stores
 * one. destroyInstance deletes the cache, and with it the references the map holds, so states live
 * on only where something else holds them.
 */
#include "engine/renderer/GLProgramStateCache.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgramState.h"

namespace engine {

namespace {
GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_sharedGLProgramStateCache == nullptr) {
        s_sharedGLProgramStateCache = new (std::nothrow) GLProgramStateCache();
        if (s_sharedGLProgramStateCache == nullptr) {
            logMessage("GLProgramStateCache: out of memory creating the cache");
        }
    }
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance() {
    GLProgramStateCache* cache = s_sharedGLProgramStateCache;
    // The global is cleared before the delete, so a getInstance reached during teardown builds a
    // new cache rather than returning the one being deleted.
    s_sharedGLProgramStateCache = nullptr;
    delete cache;
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* glprogram) {
    if (GLProgramState* state = _glProgramStates.at(glprogram)) {
        return state;
    }
    auto state = RefPtr<GLProgramState>::adopt(new (std::nothrow) GLProgramState());
    if (!state) {
        logMessage("GLProgramStateCache: out of memory creating a program state");
        return nullptr;
    }
    if (!state->init(glprogram)) {
        // A failed init stores nothing, and the creation reference held by the RefPtr is dropped
        // on return.
        return nullptr;
    }
    // The map's reference is the only one the cache keeps once the creation reference goes.
    _glProgramStates.insert(glprogram, state.get());
    // A raw pointer is returned: once state goes out of scope only the map keeps it alive, so a
    // caller must retain it for it to outlast removeAllGLProgramState.
    return state.get();
}

void GLProgramStateCache::removeAllGLProgramState() {
    _glProgramStates.clear();
}

}  // namespace engine
