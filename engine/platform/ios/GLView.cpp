/*
 * Maps between the platform frame, measured in pixels, and the design resolution the game lays out
 * in, and turns platform touches into engine Touch records. applyDesignResolution derives the two
 * scales and a centred viewport from the frame size, design size and policy, then pushes the
 * design size to the Director. The viewport, scissor and touch conversions all read those scales
 * and the viewport origin. Touch slots and their records live in file-level state shared by every
 * view, so begin, move and finish calls from any instance update one table.
 */
#include "engine/platform/ios/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

namespace engine {

namespace {

// Class-wide defaults in field order: 5 red, 6 green and 5 blue bits, no alpha, 16 depth bits and
// no stencil.
GLContextAttributes s_contextAttributes = {5, 6, 5, 0, 16, 0};

// The touch slots, shared by every view: which platform identity holds which slot, the used
// slots as bits, and each slot's touch record (held by the slot).
std::map<std::intptr_t, int> s_touchIdReorderMap;
// Bit i is set exactly when s_touches[i] holds a record and an identity in the map points at i.
// beginTouches sets all three together and finishTouches clears all three together.
unsigned int s_indexBitsUsed = 0;
Touch* s_touches[EventTouch::MAX_TOUCHES] = {};

// The lowest free slot, or -1 when all are taken.
int unusedTouchIndex() {
    // With bits 0b1011 the loop stops at i = 2.
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        if ((s_indexBitsUsed & (1u << i)) == 0) {
            return i;
        }
    }
    return -1;
}

bool touchArgumentsValid(const char* caller, int num, const std::intptr_t ids[], const float xs[],
                         const float ys[]) {
    // A non-positive count returns quietly as an empty batch; only missing arrays with a positive
    // count are logged.
    if (num <= 0) {
        return false;
    }
    if (ids == nullptr || xs == nullptr || ys == nullptr) {
        logMessage("GLView::%s: %d touches without their identities or positions", caller, num);
        return false;
    }
    return true;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    // The event lives on the stack, so the dispatcher can use it only during this call.
    EventTouch touchEvent;
    touchEvent.setEventCode(code);
    touchEvent.setTouches(touches);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&touchEvent);
}

}  // namespace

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
    // The design resolution is reset to the frame, but the scales and viewport stay as they were
    // until setDesignResolutionSize runs again.
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
}

void GLView::applyDesignResolution() {
    // Any non-positive size leaves the previous scales, viewport and Director size in place.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    // Example: a 1200x600 frame and an 800x600 design give scaleX 1.5 and scaleY 1.0 before the
    // policy adjusts them.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        // NO_BORDER takes the larger scale and overfills the frame: in the example both scales are
        // 1.5 and the viewport is 1200x900 at (0, -150).
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        // SHOW_ALL takes the smaller scale and letterboxes: in the example both scales are 1.0 and
        // the viewport is 800x600 at (200, 0).
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        // FIXED_HEIGHT keeps the height scale and widens the design to fill the frame: scale 1.0
        // and width ceil(1200 / 1.0) = 1200. FIXED_WIDTH likewise gives scale 1.5 and height
        // ceil(600 / 1.5) = 400.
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
    // The Director gets the design size after any FIXED_* widening, so layout code sees the
    // adjusted width or height.
    director->_winSizeInPoints = _designResolutionSize;
    director->markStatsLabelsOutdated();
    director->setGLDefaultValues();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // Only exact zero is rejected here; negative sizes are stored and then skipped by
    // applyDesignResolution.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    applyDesignResolution();
}

Size GLView::getVisibleSize() const {
    // Under NO_BORDER part of the design falls outside the frame, so the visible part is the frame
    // in design units: 1200 / 1.5 by 600 / 1.5, or 800x400 in the example.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half the cut-off design lies on each side: ((800 - 800) / 2, (600 - 400) / 2) = (0, 100)
        // in the example.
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
    // Design points become pixels plus the viewport origin. Under NO_BORDER in the example, (0, 0,
    // 800, 600) becomes glViewport(0, -150, 1200, 900). The casts truncate toward zero.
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
    // Inverts setScissorInPoints by reading the box back from GL state, so it needs a current
    // context and can differ from the set rectangle by the truncation.
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

// ---- touches ----

Vec2 GLView::toDesignPoint(float x, float y) const {
    // Inverts the pixel mapping: pixel (600, 300) under NO_BORDER in the example gives ((600 - 0)
    // / 1.5, (300 + 150) / 1.5) = (400, 300), the design centre.
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

void GLView::beginTouches(int num, const std::intptr_t ids[], const float xs[], const float ys[]) {
    if (!touchArgumentsValid("beginTouches", num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        // An identity that already holds a slot is skipped, so a repeated begin creates no second
        // record.
        if (s_touchIdReorderMap.count(ids[i]) != 0) {
            continue;
        }
        const int index = unusedTouchIndex();
        // When every slot is taken the extra touch is dropped without a log line, and later move
        // or finish calls for its identity find nothing.
        if (index < 0) {
            continue;
        }
        auto* touch = new (std::nothrow) Touch();
        if (touch == nullptr) {
            continue;
        }
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        // The slot keeps the creation reference until finishTouches gives it up after the ended or
        // cancelled dispatch.
        s_touches[index] = touch;
        s_indexBitsUsed |= 1u << index;
        s_touchIdReorderMap[ids[i]] = index;
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(EventTouch::EventCode::BEGAN, touches);
    }
}

void GLView::moveTouches(int num, const std::intptr_t ids[], const float xs[], const float ys[]) {
    if (!touchArgumentsValid("moveTouches", num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        // Unknown identities, such as touches dropped while every slot was taken, are skipped.
        auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = s_touches[found->second];
        if (touch == nullptr) {
            return;
        }
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y);
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(EventTouch::EventCode::MOVED, touches);
    }
}

void GLView::endTouches(int num, const std::intptr_t ids[], const float xs[], const float ys[]) {
    finishTouches(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::cancelTouches(int num, const std::intptr_t ids[], const float xs[], const float ys[]) {
    finishTouches(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::finishTouches(EventTouch::EventCode code, int num, const std::intptr_t ids[],
                           const float xs[], const float ys[]) {
    if (!touchArgumentsValid("finishTouches", num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = s_touches[index];
        // Stopping here would lose the touches already taken out of their slots.
        if (touch == nullptr) {
            continue;
        }
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touches.push_back(touch);
        // The slot is free before the listeners run, so a touch they begin may take it.
        s_touches[index] = nullptr;
        s_indexBitsUsed &= ~(1u << index);
        s_touchIdReorderMap.erase(found);
    }
    if (touches.empty()) {
        return;
    }
    dispatchTouches(code, touches);
    // The slots' references: a touch lives from began to ended or cancelled unless a listener
    // kept it.
    for (Touch* touch : touches) {
        touch->release();
    }
}

}  // namespace engine
