#include "engine/renderer/RenderCommand.h"

#include "engine/renderer/Camera.h"

namespace engine {

namespace {
// The visit flag of a node drawn as 3D.
constexpr uint32_t kFlagsRenderAs3D = 8;
}  // namespace

RenderCommand::RenderCommand(Ref* owner) : _owner(owner) {}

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

}  // namespace engine
