#pragma once

#include "engine/core/BlendProtocol.h"

namespace engine {

class Texture2D;

/// Mixed into engine objects that draw with a texture of their own and blend it.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace engine
