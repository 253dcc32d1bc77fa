/*
 * Fills a rectangle with one colour: every init path ends in initWithColor(color, width, height),
 * which sets colour and opacity, the corner vertices through setContentSize and a position-colour
 * shader that skips the model-view-projection step. updateColor turns the displayed colour into
 * four float vertex colours, draw queues a custom command and moves the corners into eye space,
 * and onDraw, run when the renderer reaches that command, draws them as one triangle strip.
 */
#include "engine/scene/LayerColor.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/io/StringUtils.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

namespace engine {

// Every init path sets the blend function to non-premultiplied alpha, replacing this value.
LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    LayerColor* layer = new (std::nothrow) LayerColor();
    return autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    return autoreleasedOrNull(layer, layer != nullptr && layer->initWithColor(color));
}

bool LayerColor::init() {
    const Size& size = _director->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = _director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Layer::init's result is not checked; the window size it sets is replaced by the width and
    // height below.
    Layer::init();

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    // Zeroed first because setContentSize writes only the size-dependent components; corner 0
    // stays at the origin.
    for (Vec2& vertex : _squareVertices) {
        vertex = Vec2();
    }

    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    return formatString("<LayerColor | Tag = %d>", _tag);
}

// Corner 1 takes the width, corner 2 the height and corner 3 both, before the node records the
// size.
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Bytes become 0..1 floats: red 255 gives 1.0 and opacity 51 gives 0.2, the same colour on all
    // four corners.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                        _displayedColor.b / 255.0f, _displayedOpacity / 255.0f);
    for (Color4F& vertexColor : _squareColors) {
        vertexColor = color;
    }
}

const BlendFunc& LayerColor::getBlendFunc() const {
    return _blendFunc;
}

void LayerColor::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    // The lambda holds only this, so it fits in the function's own storage: no heap allocation
    // per frame.
    _drawTransform = transform;
    _drawFlags = flags;
    // The transform and flags are read from members because the command runs after draw returns.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommand);

    // The corners go to eye space here, so the shader applies the projection only.
    for (int i = 0; i < 4; ++i) {
        // Dividing by w brings each corner back from homogeneous coordinates.
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&position);
        _noMVPVertices[i] =
            Vec3(position.x / position.w, position.y / position.w, position.z / position.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* glProgram = getGLProgram();
    if (glProgram == nullptr) {
        return;
    }
    glProgram->use();
    glProgram->setUniformsForBuiltins(transform);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);

    // The corners come from client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Three floats per corner from _noMVPVertices and four per corner from _squareColors, tightly
    // packed.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                          _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = _director->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

}  // namespace engine
