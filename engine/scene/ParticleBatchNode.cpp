/*
 * Holds a reference-counted texture atlas and lets an emitter hide one particle by zeroing the x
 * and y of its quad's four corners, which collapses the quad to a point. Without an atlas,
 * getTexture returns null and disableParticle returns at once.
 */
#include "engine/scene/ParticleBatchNode.h"

#include "engine/math/Types.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode() = default;

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    if (_textureAtlas == nullptr || particleIndex < 0 ||
        particleIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
}

}  // namespace engine
