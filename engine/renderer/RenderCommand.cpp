#include "engine/renderer/RenderCommand.h"

#include <xxhash.h>

#include "engine/renderer/Camera.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

namespace {
// The visit flag of a node drawn as 3D.
constexpr uint32_t kFlagsRenderAs3D = 8;
}  // namespace

RenderCommand::RenderCommand()
    : _type(Type::UNKNOWN_COMMAND),
      _globalOrder(0.0f),
      _isTransparent(true),
      _skipBatching(false),
      _is3D(false),
      _depth(0.0f) {}

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    _globalOrder = globalZOrder;
    if (flags & kFlagsRenderAs3D) {
        _is3D = true;
        // The depth in front of the visiting camera; kept while no camera is visiting.
        if (Camera::visitingCamera != nullptr) {
            _depth = Camera::visitingCamera->getDepthInView(modelViewTransform);
        }
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

uint32_t RenderCommand::computeMaterialID(GLProgramState* glProgramState, GLuint textureID,
                                          const BlendFunc& blendType) {
    // A state with user uniforms may change them between two commands, so its commands are
    // never merged.
    if (glProgramState == nullptr || glProgramState->getUniformCount() > 0 ||
        glProgramState->getGLProgram() == nullptr) {
        return 0;
    }
    const uint32_t material[4] = {
        static_cast<uint32_t>(glProgramState->getGLProgram()->getProgram()),
        static_cast<uint32_t>(textureID),
        static_cast<uint32_t>(blendType.src),
        static_cast<uint32_t>(blendType.dst),
    };
    return XXH32(material, sizeof(material), 0);
}

void RenderCommand::applyMaterial(GLuint textureID, const BlendFunc& blendType,
                                  GLProgramState* glProgramState, const Mat4& modelView) {
    GLStateCache::bindTexture2D(textureID);
    GLStateCache::blendFunc(blendType.src, blendType.dst);
    glProgramState->apply(modelView);
}

}  // namespace engine
