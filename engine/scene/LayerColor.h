#pragma once

#include <string>

#include "engine/core/BlendProtocol.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Layer.h"

namespace engine {

/// A layer that fills its rectangle with one colour, blended with its displayed opacity.
class LayerColor : public Layer, public BlendProtocol {
public:
    /// Transparent black over the window.
    static LayerColor* create();
    /// The colour over the window.
    static LayerColor* create(const Color4B& color);

    ~LayerColor() override;

    /// "<LayerColor | Tag = %d>" with the tag.
    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    /// Queues the fill and moves its corners into eye space.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /// Transparent black over the window.
    bool init() override;

    const BlendFunc& getBlendFunc() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

protected:
    LayerColor();

    void updateColor() override;
    /// Draws the strip when the renderer reaches the command.
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    /// (0, 0), (width, 0), (0, height), (width, height): one triangle strip.
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand{this};
    Vec3 _noMVPVertices[4];
    /// What the frame's draw command hands to onDraw.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace engine
