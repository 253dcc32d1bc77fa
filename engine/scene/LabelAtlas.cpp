/*
 * Builds a fixed-cell text node: each byte of the string becomes one quad whose texture
 * coordinates pick a grid cell and whose vertices sit side by side along x. initWithString sizes
 * the atlas node for the text, stores the start character and then calls setString. setString
 * grows the texture atlas when needed, has updateAtlasValues write the quads, and sets the content
 * size and the count of quads to draw. updateColor later rewrites only the colours of the quads
 * the text covers.
 */
#include "engine/scene/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    return autoreleasedOrNull(label, label != nullptr && label->init());
}

LabelAtlas::LabelAtlas() : _mapStartChar(0) {}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth,
                                int itemHeight, int startCharMap) {
    // The capacity asked of the atlas node is the text length, capped at kMaxCapacity + 1 before
    // the conversion to int.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                    static_cast<int>(std::min<std::size_t>(
                                        string.size(), TextureAtlas::kMaxCapacity + 1)))) {
        return false;
    }
    // This must come before setString, because updateAtlasValues subtracts the start character
    // from every byte.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

std::string LabelAtlas::getDescription() const {
    return formatString("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

void LabelAtlas::setString(const std::string& label) {
    const auto length = static_cast<ssize_t>(label.size());
    // Room is only made when the text has more characters than the atlas's total quads; a shorter
    // text reuses the quads already there.
    if (_textureAtlas != nullptr && length > _textureAtlas->getTotalQuads() &&
        !_textureAtlas->resizeCapacity(length)) {
        // The quads of the text would not fit: no text is better than writing past them.
        logMessage("LabelAtlas: no room for a text of %zd characters", length);
        _string.clear();
        setContentSize(Size(0.0f, static_cast<float>(_itemHeight)));
        _quadsToDraw = 0;
        return;
    }
    _string = label;
    updateAtlasValues();
    // For example, 5 characters with 16-point items give a width of 80 points.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // An _itemsPerRow of zero would divide by zero in the cell arithmetic below.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    float itemWidthInPixels = static_cast<float>(_itemWidth);
    float itemHeightInPixels = static_cast<float>(_itemHeight);
    // Cell sizes are in points, so they are scaled to texels; a 16-point cell at scale factor 2
    // covers 32 texels.
    if (!_ignoreContentScaleFactor) {
        const float scale = Director::getInstance()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }

    // setString made room for the text; the bound only guards the quad array.
    const auto length = static_cast<ssize_t>(std::min<std::size_t>(
        _string.size(), static_cast<std::size_t>(_textureAtlas->getCapacity())));
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const auto itemWidth = static_cast<float>(_itemWidth);
    const auto itemHeight = static_cast<float>(_itemHeight);
    for (ssize_t i = 0; i < length; ++i) {
        // Characters below the start wrap round to the high cells.
        const auto cell = static_cast<unsigned char>(
            static_cast<unsigned char>(_string[static_cast<std::size_t>(i)]) - _mapStartChar);
        // With start 48, byte 50 gives cell 2 and byte 32 wraps to cell 240; at 10 cells per row,
        // cell 2 is row 0, column 2 and cell 240 is row 24, column 0.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;

        // For column 2, 32-texel cells and a 256-texel-wide texture: left 0.25, right 0.375. Row 0
        // starts at v = 0, so the top edge takes the smaller v.
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        const auto x = static_cast<float>(i);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        // Letter i spans x from i to i + 1 item widths, in points, and y from 0 to one item
        // height.
        quad.bl.vertices = Vec3(x * itemWidth, 0.0f, 0.0f);
        quad.br.vertices = Vec3((x + 1) * itemWidth, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x * itemWidth, itemHeight, 0.0f);
        quad.tr.vertices = Vec3((x + 1) * itemWidth, itemHeight, 0.0f);
        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
    }
    // This only ever raises the total quad count to the text length; a shorter text relies on the
    // _quadsToDraw that setString sets.
    if (length > 0) {
        // getQuads marked the atlas dirty already.
        const ssize_t total = _textureAtlas->getTotalQuads();
        if (length > total) {
            _textureAtlas->increaseTotalQuadsWith(length - total);
        }
    }
}

void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Integer arithmetic: red 200 at opacity 128 becomes 200 × 128 / 255 = 100.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255);
    }
    const auto length = static_cast<ssize_t>(std::min<std::size_t>(
        _string.size(), static_cast<std::size_t>(_textureAtlas->getCapacity())));
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < length; ++i) {
        quads[i].tl.colors = color;
        quads[i].tr.colors = color;
        quads[i].bl.colors = color;
        quads[i].br.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

}  // namespace engine
