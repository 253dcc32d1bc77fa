/*
 * Sets up a node that draws equal cells of a grid texture through a texture atlas sized for a
 * given number of quads, and queues them with one quad command per draw. initWithTexture checks
 * the cell size and texture, builds the atlas, then chooses the blend function, counts the grid
 * cells and picks the shader, in that order. The colour setters keep the colour as set in
 * _colorUnmodified and give Node that colour scaled by the displayed opacity whenever
 * _isOpacityModifyRGB is on. draw limits the quad count to the atlas capacity before queuing.
 */
#include "engine/scene/AtlasNode.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/core/Log.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() {
    // The atlas goes before the quad command that draws it, the order in which an atlas node is
    // taken down; the handle alone would go after the command.
    _textureAtlas.reset();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                int itemsToRender) {
    // The grid is measured by dividing by the item size.
    if (itemWidth < 1 || itemHeight < 1) {
        logMessage("AtlasNode: items of %d x %d are too small", itemWidth, itemHeight);
        return false;
    }
    if (texture == nullptr) {
        logMessage("AtlasNode: no texture");
        return false;
    }
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    // White leaves the texture's colours unchanged when the colour is later multiplied in.
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    // With std::nothrow a failed allocation gives null instead of throwing, and the check below
    // catches that.
    auto atlas = RefPtr<TextureAtlas>::adopt(new (std::nothrow) TextureAtlas());
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        logMessage("AtlasNode: no texture atlas for %d items", itemsToRender);
        return false;
    }
    // The atlas replaces the member only after its init succeeds, so a failed init leaves the
    // node's earlier atlas in place.
    _textureAtlas = std::move(atlas);

    // updateBlendFunc and calculateMaxItems read the texture through _textureAtlas, so both must
    // come after the atlas is stored.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = _textureAtlas->getTexture();
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // For example, a 256×128 texture with 16×32 cells gives 128 / 32 = 4 cells per column and 256
    // / 16 = 16 per row.
    _itemsPerColumn = saturatingTruncate(size.height / _itemHeight);
    _itemsPerRow = saturatingTruncate(size.width / _itemWidth);
}

void AtlasNode::updateAtlasValues() {}

void AtlasNode::updateBlendFunc() {
    // A node whose atlas was never made falls to the non-premultiplied branch instead of
    // dereferencing null.
    Texture2D* texture = _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        // A premultiplied texture already carries alpha in its colour, so the source factor is
        // one.
        _blendFunc = BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    // Clearing the texture also turns off opacity-modifies-colour.
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

const Color3B& AtlasNode::getColor() const {
    // Node holds the scaled colour in this mode, so callers get back the colour they set.
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // The bytes are promoted to int, so the product cannot overflow; e.g. red 200 at opacity
        // 128 gives 25600 / 255 = 100.
        shown.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255);
        shown.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255);
        shown.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(GLubyte opacity) {
    Node::setOpacity(opacity);
    // The colour as set, premultiplied again by the new opacity.
    if (_isOpacityModifyRGB) {
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    // The colour is read under the old flag; once the flag changes, setColor applies it again
    // under the new one.
    const Color3B color = getColor();
    _isOpacityModifyRGB = isOpacityModifyRGB;
    setColor(color);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas holds.
    const ssize_t count =
        std::min(std::max<ssize_t>(_quadsToDraw, 0), _textureAtlas->getCapacity());
    _quadCommand.init(_globalZOrder, texture != nullptr ? texture->getName() : 0,
                      getGLProgramState(), _blendFunc, _textureAtlas->getQuads(),
                      static_cast<int>(count), transform, flags);
    // The command is a member, so the queued pointer refers to storage owned by the node, and each
    // draw initialises it again.
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
