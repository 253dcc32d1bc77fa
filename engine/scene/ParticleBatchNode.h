#pragma once

#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;
class TextureAtlas;

/// The node that would draw the quads of several emitters from one texture atlas. Only the part
/// the emitters call exists: nothing in the engine makes one or hands one to an emitter.
class ParticleBatchNode : public Node {
public:
    ~ParticleBatchNode() override;

    /// Hides the quad at that index: its four corners' x and y become 0. An index outside the
    /// atlas is ignored.
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    /// The atlas's texture, or null.
    Texture2D* getTexture() const;

protected:
    ParticleBatchNode();

    RefPtr<TextureAtlas> _textureAtlas;
};

}  // namespace engine
