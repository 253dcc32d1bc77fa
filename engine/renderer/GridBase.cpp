#include "engine/renderer/GridBase.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/math/Mat4.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Grabber.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {

// Whole tiles; false for a size that makes no grid (NaN included).
bool wholeGridSize(const Size& gridSize, Size* whole) {
    if (!(gridSize.width >= 1.0f && gridSize.height >= 1.0f) ||
        !(gridSize.width <= GridBase::kMaxTiles && gridSize.height <= GridBase::kMaxTiles)) {
        return false;
    }
    const float width = std::floor(gridSize.width);
    const float height = std::floor(gridSize.height);
    if (width * height > GridBase::kMaxTiles) {
        return false;
    }
    *whole = Size(width, height);
    return true;
}

}  // namespace

GridBase::GridBase() = default;

GridBase::~GridBase() {
    // The texture is let go before the grabber whose frame buffer draws into it (the handles
    // alone would go the other way round), so a grid deletes its texture, then its frame buffer.
    _texture.reset();
    _grabber.reset();
}

bool GridBase::initWithSize(const Size& gridSize) {
    Size whole;
    if (!wholeGridSize(gridSize, &whole)) {
        logMessage("GridBase: no grid of %g x %g tiles", gridSize.width, gridSize.height);
        return false;
    }
    Director* director = Director::getInstance();
    const Size pixels = director->getWinSizeInPixels();
    // Beyond 2^15 no GL texture is that large, and the power of two would not fit.
    if (!(pixels.width >= 1.0f && pixels.height >= 1.0f && pixels.width <= 32768.0f &&
          pixels.height <= 32768.0f)) {
        logMessage("GridBase: no grid over a window of %g x %g pixels", pixels.width,
                   pixels.height);
        return false;
    }
    const auto potWide = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(pixels.width)));
    const auto potHigh = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(pixels.height)));

    const std::size_t length = static_cast<std::size_t>(potWide) * potHigh * 4;
    void* data = std::calloc(length, 1);
    if (data == nullptr) {
        logMessage("GridBase: no memory for a grid texture of %d x %d", potWide, potHigh);
        return false;
    }
    // The creation reference goes at the end; the grid keeps its own.
    auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    const bool made = texture && texture->initWithData(data, static_cast<ssize_t>(length),
                                                       Texture2D::PixelFormat::RGBA8888, potWide,
                                                       potHigh, pixels);
    std::free(data);
    if (!made) {
        logMessage("GridBase: the grid texture of %d x %d cannot be made", potWide, potHigh);
        return false;
    }

    // The capture draws points one to one into texture pixels and the blit draws the tiles in
    // points, so the tiles are cut from the window in points (the texture reports its
    // power-of-two size as its content size).
    const Size& points = director->getWinSize();
    return initWithSizeTextureAndStep(
        whole, texture.get(), false,
        Vec2(points.width / whole.width, points.height / whole.height));
}

bool GridBase::initWithSizeAndTexture(const Size& gridSize, Texture2D* texture, bool flipped) {
    Size whole;
    if (texture == nullptr || !wholeGridSize(gridSize, &whole)) {
        logMessage("GridBase: no grid of %g x %g tiles over %s", gridSize.width, gridSize.height,
                   texture == nullptr ? "no texture" : "a texture");
        return false;
    }
    const Size& content = texture->getContentSize();
    return initWithSizeTextureAndStep(
        whole, texture, flipped, Vec2(content.width / whole.width, content.height / whole.height));
}

bool GridBase::initWithSizeTextureAndStep(const Size& gridSize, Texture2D* texture, bool flipped,
                                          const Vec2& step) {
    _gridSize = gridSize;
    _active = false;
    _reuseGrid = 0;
    _texture = texture;
    _isTextureFlipped = flipped;
    _step = step;

    _grabber = RefPtr<Grabber>::adopt(new (std::nothrow) Grabber());
    if (!_grabber || !_grabber->grab(_texture.get())) {
        return false;
    }

    _shaderProgram =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    if (_shaderProgram == nullptr) {
        logMessage("GridBase: the program \"%s\" is missing",
                   GLProgram::SHADER_NAME_POSITION_TEXTURE);
        return false;
    }
    if (!calculateVertexPoints()) {
        logMessage("GridBase: no memory for a mesh of %g x %g tiles", _gridSize.width,
                   _gridSize.height);
        return false;
    }
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::set2DProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();

    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GLStateCache::setProjectionMatrixDirty();
}

void GridBase::beforeDraw() {
    Director* director = Director::getInstance();
    _directorProjection = director->getProjection();
    set2DProjection();
    _grabber->beforeRender(_texture.get());
    director->getRenderer()->captureBegun(this, "a grid's capture", &closeCaptureLeftOpen);
}

void GridBase::closeCaptureLeftOpen(Ref* owner) {
    auto* grid = static_cast<GridBase*>(owner);
    grid->_grabber->afterRender(grid->_texture.get());
}

void GridBase::afterDraw() {
    _grabber->afterRender(_texture.get());
    Director::getInstance()->setProjection(_directorProjection);
    GLStateCache::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
    // Last: the open capture may hold the grid's last reference.
    Director::getInstance()->getRenderer()->captureEnded(this);
}

}  // namespace engine
