#pragma once

#include <sys/types.h>

#include <cstdint>

#include "engine/core/RefPtr.h"
#include "engine/core/TextureProtocol.h"
#include "engine/math/Types.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;
class Texture2D;
class TextureAtlas;

/// The base of nodes that draw a run of equal items cut from a grid texture, one quad each in a
/// texture atlas, all with one quad command. It knows the grid, the colour of premultiplied
/// textures and the drawing; subclasses write the quads.
class AtlasNode : public Node, public TextureProtocol {
public:
    ~AtlasNode() override;

    /// Room for itemsToRender quads of itemWidth × itemHeight items of the texture. False (with
    /// a log line) when an item size is below 1 or the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    /// Fills the quads; nothing here.
    virtual void updateAtlasValues();

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /// The colour as set while opacity modifies it; else the node's colour.
    const Color3B& getColor() const override;
    /// Keeps the colour as set and gives the node the colour premultiplied by the displayed
    /// opacity when opacity modifies it.
    void setColor(const Color3B& color) override;
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    /// Queues the quad command over the quads to draw, without culling (0 quads draw nothing).
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

    /// Measure the texture in pixels instead of points: takes effect at the next init.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor) {
        _ignoreContentScaleFactor = ignoreContentScaleFactor;
    }

protected:
    AtlasNode();

    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B(0, 0, 0);
    RefPtr<TextureAtlas> _textureAtlas;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    ssize_t _quadsToDraw = 0;
    int _uniformColor = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand{this};
};

}  // namespace engine
