#include "engine/platform/ios/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"

namespace engine {

namespace {
GLContextAttributes s_contextAttributes = {5, 6, 5, 0, 16, 0};
}

void GLView::setContextAttributes(const GLContextAttributes& attributes) {
    s_contextAttributes = attributes;
}

const GLContextAttributes& GLView::getContextAttributes() {
    return s_contextAttributes;
}

GLView::GLView() : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::UNKNOWN) {}

GLView::~GLView() = default;

void GLView::pollInputEvents() {
    pollEvents();
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
}

void GLView::applyDesignResolution() {
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }

    // The design area is centred and may overhang the frame.
    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2,
                          viewPortW, viewPortH);

    Director* director = Director::getInstance();
    director->_winSizeInPoints = _designResolutionSize;
    director->markStatsLabelsOutdated();
    director->setGLDefaultValues();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    applyDesignResolution();
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2(0, 0);
}

Rect GLView::getVisibleRect() const {
    Rect rect;
    rect.origin = getVisibleOrigin();
    rect.size = getVisibleSize();
    return rect;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y),
               static_cast<GLsizei>(w * _scaleX), static_cast<GLsizei>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y),
              static_cast<GLsizei>(w * _scaleX), static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const {
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

}  // namespace engine
