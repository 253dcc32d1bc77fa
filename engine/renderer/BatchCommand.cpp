/*
 * Queues one draw of a texture atlas: init records the program, blend pair, atlas, the atlas
 * texture's name and the model-view, and execute later binds them through the GL state cache and
 * draws the atlas's quads.
 */
#include "engine/renderer/BatchCommand.h"

#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

BatchCommand::BatchCommand(Ref* owner)
    : RenderCommand(owner), _textureID(0), _blendType(BlendFunc::DISABLE) {
    // The type tag lets the renderer tell this command apart as a batch.
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform,
                        uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    // The texture name is taken at init, so a texture set on the atlas afterwards is not what this
    // command binds; no atlas or no texture gives 0.
    _textureID = texture != nullptr ? texture->getName() : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    if (_shader == nullptr || _textureAtlas == nullptr) {
        logMessage("BatchCommand: skipped, it has no %s", _shader == nullptr ? "program" : "atlas");
        return;
    }
    // The program is made current first because the built-in uniforms are set on the current
    // program.
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

}  // namespace engine
