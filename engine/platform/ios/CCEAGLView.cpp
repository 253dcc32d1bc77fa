/*
 * Implements the view that hosts the GL surface, drawing through a CCES2Renderer. swapBuffers
 * presents each frame, first resolving multisampling and discarding buffers that are not needed.
 * Touches are scaled to pixels and passed in batches to the engine's GLView. As text responder,
 * the view relays committed and marked text to TextInputDispatcher. Keyboard notifications become
 * engine-space rectangles: did-show sets _isKeyboardShown, which makes the next touchesBegan
 * resign the focused text field. The stored will-show notification can be reposted when another
 * edit box is clicked.
 */
#include "engine/platform/ios/CCEAGLView.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/ios/CCES2Renderer.h"
#include "engine/platform/ios/GLView.h"
#include "engine/platform/ios/SurfaceGL.h"
#include "engine/platform/ios/TextInputDispatcher.h"
#include "host/app/Application.h"
#include "host/app/Device.h"
#include "host/app/Fatal.h"
#include "host/gl/GLContext.h"
#include "host/gl/Screen.h"
#include "host/gl/Window.h"
#include "host/text/Font.h"

namespace {

/// The orientation keyboard frames are read in: from version 8.0 on the platform gives them in
/// the interface's own coordinates, which the view sees as portrait.
host::InterfaceOrientation keyboardOrientation() {
    // strtod reads only the leading number, so "7.1.2" gives 7.1 and "8.0" gives 8.0. An
    // unreadable string gives 0, which selects the status-bar branch.
    if (std::strtod(host::Device::currentDevice().getSystemVersion().c_str(), nullptr) >= 8.0) {
        return host::InterfaceOrientation::Portrait;
    }
    return host::Application::sharedApplication().getStatusBarOrientation();
}

// Scales in place. The same helper converts points to pixels and, with reciprocal factors, pixels
// to design units.
void scaleRect(host::Rect& rect, double scaleX, double scaleY) {
    rect.origin.x *= scaleX;
    rect.origin.y *= scaleY;
    rect.size.width *= scaleX;
    rect.size.height *= scaleY;
}

// Each touch call passes at most this many touches; a larger set goes in several calls, so that
// no touch (an ended one least of all) is lost.
constexpr std::size_t kTouchesPerCall = 10;

using TouchHandler = void (engine::GLView::*)(int, const std::intptr_t[], const float[],
                                              const float[]);

void passTouches(double contentScaleFactor, const std::vector<host::Touch>& touches,
                 TouchHandler handler) {
    // Touches that arrive while there is no Director or no GL view are dropped.
    engine::Director* director = engine::Director::getExistingInstance();
    engine::GLView* glView = director != nullptr ? director->getOpenGLView() : nullptr;
    if (glView == nullptr) {
        return;
    }
    std::intptr_t ids[kTouchesPerCall];
    float xs[kTouchesPerCall];
    float ys[kTouchesPerCall];
    // For 23 touches this makes three calls, with 10, 10 and 3 touches. The arrays are reused, and
    // each call reads only its first count entries.
    for (std::size_t start = 0; start < touches.size(); start += kTouchesPerCall) {
        const std::size_t count = std::min(kTouchesPerCall, touches.size() - start);
        for (std::size_t i = 0; i < count; ++i) {
            const host::Touch& touch = touches[start + i];
            ids[i] = touch.identity;
            // View points times the content scale give pixels: (100, 50) at scale 2 becomes (200,
            // 100).
            xs[i] = static_cast<float>(touch.locationInView.x * contentScaleFactor);
            ys[i] = static_cast<float>(touch.locationInView.y * contentScaleFactor);
        }
        (glView->*handler)(static_cast<int>(count), ids, xs, ys);
    }
}

engine::Rect toEngineRect(const host::Rect& rect) {
    return engine::Rect(static_cast<float>(rect.origin.x), static_cast<float>(rect.origin.y),
                        static_cast<float>(rect.size.width), static_cast<float>(rect.size.height));
}

}  // namespace

std::unique_ptr<CCEAGLView> CCEAGLView::viewWithFrame(const host::Rect& frame) {
    // The shortest overload: RGB565, no depth buffer, no retained backing, no sharegroup and no
    // multisampling.
    return viewWithFrame(frame, host::kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

std::unique_ptr<CCEAGLView> CCEAGLView::viewWithFrame(const host::Rect& frame,
                                                      const std::string& format) {
    return viewWithFrame(frame, format, 0, false, nullptr, false, 0);
}

std::unique_ptr<CCEAGLView> CCEAGLView::viewWithFrame(const host::Rect& frame,
                                                      const std::string& format, GLuint depth) {
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

std::unique_ptr<CCEAGLView> CCEAGLView::viewWithFrame(const host::Rect& frame,
                                                      const std::string& format, GLuint depth,
                                                      bool retained, host::GLContext* sharegroup,
                                                      bool multisampling, unsigned int samples) {
    // The constructor only sets the frame; initWithFrame builds the surface. If init answers
    // false, this returns null and the unique_ptr deletes the half-built view.
    std::unique_ptr<CCEAGLView> view(new CCEAGLView(frame));
    if (!view->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples)) {
        return nullptr;
    }
    return view;
}

CCEAGLView::CCEAGLView(const host::Rect& frame) : host::View(frame) {}

bool CCEAGLView::initWithFrame(const host::Rect& frame, const std::string& format, GLuint depth,
                               bool retained, host::GLContext* sharegroup, bool multisampling,
                               unsigned int samples) {
    // Starts true, so canBecomeFirstResponder answers false until becomeFirstResponder clears it.
    _isUseUITextField = true;
    _pixelformat = format;
    _depthFormat = depth;
    _multiSampling = multisampling;
    _requestedSamples = samples;
    _preserveBackbuffer = retained;
    _markedText.reset();
    // Must run after the fields above, because setupSurfaceWithSharegroup reads the format, depth,
    // retained and multisampling settings from them.
    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }
    // This frame is the fixed base for keyboard shifts, so repeated shifts never add up.
    _originalRect = getFrame();
    _keyboardShowNotification.reset();
    // Touch positions, getWidth and getHeight all multiply by this factor.
    setContentScaleFactor(host::Screen::mainScreen().getScale());
    return true;
}

CCEAGLView::~CCEAGLView() {
    // Removes the keyboard observers added in didMoveToWindow, whose callbacks capture this.
    host::NotificationCenter::defaultCenter().removeObserver(this);
    _renderer.reset();
    _keyboardShowNotification.reset();
}

bool CCEAGLView::setupSurfaceWithSharegroup(host::GLContext* sharegroup) {
    host::Layer& layer = getLayer();
    layer.setOpaque(true);
    host::DrawableProperties properties;
    properties.retainedBacking = _preserveBackbuffer;
    properties.colorFormat = _pixelformat;
    layer.setDrawableProperties(properties);

    auto renderer = std::make_unique<CCES2Renderer>();
    // The renderer is moved into _renderer only after init succeeds; a failed init ends the
    // process through fatal.
    if (!renderer->initWithDepthFormat(_depthFormat, convertPixelFormat(_pixelformat), sharegroup,
                                       _multiSampling, _requestedSamples)) {
        host::fatal("OpenGL ES 2.O is required.");
    }
    _renderer = std::move(renderer);
    _context = _renderer->context();
    // This is set unconditionally, so swapBuffers always takes its discard branch.
    _discardFramebufferSupported = true;
    engine::printPendingGLError("-[CCEAGLView setupSurfaceWithSharegroup:]", __LINE__);
    return true;
}

GLuint CCEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    // Any format other than RGB565 maps to RGBA8.
    return pixelFormat == host::kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

void CCEAGLView::layoutSubviews() {
    // The renderer reallocates storage to the layer's new size. _size caches the backing size in
    // pixels for the view-to-surface conversions.
    _renderer->resizeFromLayer(&getLayer());
    _size = _renderer->backingSize();
    // Draw at once, so the resized surface never shows stale content.
    engine::Director::getInstance()->drawFrame();
}

void CCEAGLView::swapBuffers() {
    // Multisampled frames are resolved from the MSAA framebuffer into the default one at full
    // backing size before anything is discarded or presented.
    if (_multiSampling) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, _renderer->msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, _renderer->defaultFrameBuffer());
        const engine::Size backing = _renderer->backingSize();
        engine::resolveMultisampleFramebuffer(static_cast<GLint>(backing.width),
                                              static_cast<GLint>(backing.height));
    }
    if (_discardFramebufferSupported) {
        // After the resolve, the MSAA buffers' contents are no longer needed. The color
        // renderbuffer is bound again because presentRenderbuffer shows whatever is bound to
        // GL_RENDERBUFFER.
        if (_multiSampling) {
            if (_depthFormat) {
                const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
                engine::discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 2, attachments);
            } else {
                const GLenum attachments[] = {GL_COLOR_ATTACHMENT0};
                engine::discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 1, attachments);
            }
            glBindRenderbuffer(GL_RENDERBUFFER, _renderer->colorRenderBuffer());
        } else if (_depthFormat) {
            const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
            engine::discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    _context->presentRenderbuffer(GL_RENDERBUFFER);
    if (_multiSampling) {
        // Rebinding the MSAA framebuffer makes the next frame draw into it again.
        glBindFramebuffer(GL_FRAMEBUFFER, _renderer->msaaFrameBuffer());
    }
}

int CCEAGLView::getWidth() const {
    const host::Rect bounds = getBounds();
    // The width is truncated to an int before scaling, so a bounds width of 375.5 at scale 2 gives
    // 375 × 2 = 750.
    return static_cast<int>(static_cast<int>(bounds.size.width) * getContentScaleFactor());
}

int CCEAGLView::getHeight() const {
    const host::Rect bounds = getBounds();
    return static_cast<int>(static_cast<int>(bounds.size.height) * getContentScaleFactor());
}

void CCEAGLView::didMoveToWindow() {
    // The guard makes the four keyboard observers register only once, however often the view
    // changes windows.
    if (_observingKeyboard) {
        return;
    }
    _observingKeyboard = true;
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    for (const char* name :
         {host::kKeyboardWillShowNotification, host::kKeyboardDidShowNotification,
          host::kKeyboardWillHideNotification, host::kKeyboardDidHideNotification}) {
        center.addObserver(this, name, [this](const host::Notification& notification) {
            onUIKeyboardNotification(notification);
        });
    }
}

host::Point CCEAGLView::convertPointFromViewToSurface(const host::Point& point) const {
    const host::Rect bounds = getBounds();
    // Maps proportionally from bounds to surface: with a bounds width of 320 and a surface width
    // of 640, x = 160 becomes 320.
    return host::Point{(point.x - bounds.origin.x) / bounds.size.width * _size.width,
                       (point.y - bounds.origin.y) / bounds.size.height * _size.height};
}

host::Rect CCEAGLView::convertRectFromViewToSurface(const host::Rect& rect) const {
    const host::Rect bounds = getBounds();
    return host::makeRect((rect.origin.x - bounds.origin.x) / bounds.size.width * _size.width,
                          (rect.origin.y - bounds.origin.y) / bounds.size.height * _size.height,
                          rect.size.width / bounds.size.width * _size.width,
                          rect.size.height / bounds.size.height * _size.height);
}

// Answers the inverse of _isUseUITextField and drops any pending marked text on the way.
bool CCEAGLView::canBecomeFirstResponder() {
    _markedText.reset();
    return !_isUseUITextField;
}

bool CCEAGLView::becomeFirstResponder() {
    _isUseUITextField = false;
    return host::View::becomeFirstResponder();
}

bool CCEAGLView::resignFirstResponder() {
    _isUseUITextField = true;
    return host::View::resignFirstResponder();
}

void CCEAGLView::insertText(const std::string& text) {
    // Committed text replaces any composition and goes to the engine as bytes with an explicit
    // length.
    _markedText.reset();
    engine::TextInputDispatcher::getInstance()->insertText(text.data(), text.size());
}

void CCEAGLView::deleteBackward() {
    _markedText.reset();
    engine::TextInputDispatcher::getInstance()->deleteBackward();
}

std::unique_ptr<host::TextRange> CCEAGLView::selectedTextRange() {
    return std::make_unique<host::TextRange>();
}

void CCEAGLView::setMarkedText(const std::string* markedText, int selectedLocation,
                               int selectedLength) {
    // Null ends the composition. Otherwise the text is held only here, until unmarkText commits it
    // to the engine.
    if (markedText) {
        _markedText = *markedText;
    } else {
        _markedText.reset();
    }
}

void CCEAGLView::unmarkText() {
    if (!_markedText) {
        return;
    }
    // The text is taken out first, so the composition is already empty when the engine receives
    // it.
    const std::string text = std::move(*_markedText);
    _markedText.reset();
    engine::TextInputDispatcher::getInstance()->insertText(text.data(), text.size());
}

host::Rect CCEAGLView::firstRectForRange(const host::TextRange* range) {
    // The null rectangle: no place in the view.
    const double infinity = std::numeric_limits<double>::infinity();
    return host::makeRect(infinity, infinity, 0.0, 0.0);
}

void CCEAGLView::touchesBegan(const std::vector<host::Touch>& touches) {
    // While the keyboard is up, a touch first takes focus away from the focused text field; the
    // touch still reaches the engine afterwards.
    if (_isKeyboardShown) {
        handleTouchesAfterKeyboardShow();
    }
    passTouches(getContentScaleFactor(), touches, &engine::GLView::beginTouches);
}

void CCEAGLView::touchesMoved(const std::vector<host::Touch>& touches) {
    passTouches(getContentScaleFactor(), touches, &engine::GLView::moveTouches);
}

void CCEAGLView::touchesEnded(const std::vector<host::Touch>& touches) {
    passTouches(getContentScaleFactor(), touches, &engine::GLView::endTouches);
}

void CCEAGLView::touchesCancelled(const std::vector<host::Touch>& touches) {
    passTouches(getContentScaleFactor(), touches, &engine::GLView::cancelTouches);
}

void CCEAGLView::handleTouchesAfterKeyboardShow() {
    // Only the first focused field of either class is resigned.
    for (const auto& subview : getSubviews()) {
        const char* className = subview->getClassName();
        if ((std::strcmp(className, "CCCustomUITextField") == 0 ||
             std::strcmp(className, "UICustomUITextField") == 0) &&
            subview->isFirstResponder()) {
            subview->resignFirstResponder();
            return;
        }
    }
}

void CCEAGLView::onUIKeyboardNotification(const host::Notification& notification) {
    // any_cast on a pointer answers null when userInfo holds no KeyboardInfo; such notifications
    // are logged and ignored.
    const auto* keyboard = std::any_cast<host::KeyboardInfo>(&notification.userInfo);
    if (!keyboard) {
        engine::logMessage("keyboard notification %s carries no keyboard frames",
                           notification.name.c_str());
        return;
    }
    // Both keyboard frames are converted from window coordinates to this view's coordinates before
    // they are turned.
    host::Rect begin = convertRectFromWindow(keyboard->frameBegin);
    host::Rect end = convertRectFromWindow(keyboard->frameEnd);
    const double duration = keyboard->animationDuration;

    host::Size viewSize = getFrame().size;
    switch (keyboardOrientation()) {
        case host::InterfaceOrientation::Portrait:
            // Flips y to a bottom-left origin. With a view height of 480, a keyboard at y 264 with
            // height 216 moves to y = 480 − 264 − 216 = 0.
            begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
            end.origin.y = viewSize.height - end.origin.y - end.size.height;
            break;
        case host::InterfaceOrientation::PortraitUpsideDown:
            begin.origin.x = viewSize.width - (begin.origin.x + begin.size.width);
            end.origin.x = viewSize.width - (end.origin.x + end.size.width);
            break;
        case host::InterfaceOrientation::LandscapeRight:
            // A quarter turn swaps the axes of both frames and of the view size.
            std::swap(begin.size.width, begin.size.height);
            std::swap(end.size.width, end.size.height);
            std::swap(viewSize.width, viewSize.height);
            std::swap(begin.origin.x, begin.origin.y);
            std::swap(end.origin.x, end.origin.y);
            break;
        case host::InterfaceOrientation::LandscapeLeft: {
            std::swap(begin.size.width, begin.size.height);
            std::swap(end.size.width, end.size.height);
            std::swap(viewSize.width, viewSize.height);
            const double beginX = begin.origin.x;
            begin.origin.x = begin.origin.y;
            // The other quarter turn also swaps the axes, and then flips the new y against the
            // swapped view height.
            begin.origin.y = viewSize.height - beginX - begin.size.height;
            const double endX = end.origin.x;
            end.origin.x = end.origin.y;
            end.origin.y = viewSize.height - endX - end.size.height;
            break;
        }
        default:
            break;
    }

    const double scaleFactor = getContentScaleFactor();
    // Scales points to pixels, matching the touch coordinates.
    scaleRect(begin, scaleFactor, scaleFactor);
    scaleRect(end, scaleFactor, scaleFactor);

    // Without a GL view the frames stay in pixels.
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    double scaleX = 1.0;
    double scaleY = 1.0;
    if (glView) {
        const float originY = glView->getViewPortRect().origin.y;
        // A negative viewport origin is folded into the frames' origin and heights, so they line
        // up with the viewport rather than the view.
        if (originY < 0.0f) {
            begin.origin.y += originY;
            begin.size.height -= originY;
            end.size.height -= originY;
        }
        scaleX = glView->getScaleX();
        scaleY = glView->getScaleY();
    }
    // Dividing by the GLView's scale turns pixels into design units.
    scaleRect(begin, 1.0 / scaleX, 1.0 / scaleY);
    scaleRect(end, 1.0 / scaleX, 1.0 / scaleY);

    engine::KeyboardNotificationInfo info;
    info.begin = toEngineRect(begin);
    info.end = toEngineRect(end);
    info.duration = static_cast<float>(duration);

    engine::TextInputDispatcher* dispatcher = engine::TextInputDispatcher::getInstance();
    if (notification.name == host::kKeyboardWillShowNotification) {
        // The notification is kept so doAnimationWhenAnotherEditBeClicked can post it again.
        _keyboardShowNotification = notification;
        dispatcher->dispatchKeyboardWillShow(info);
    } else if (notification.name == host::kKeyboardDidShowNotification) {
        dispatcher->dispatchKeyboardDidShow(info);
        _caretRect = end;
        // Example: with a view height of 480, an end frame at y 0 with height 216 and a font size
        // of 10, the caret sits at y = 480 − 226 = 254. Its height is zero.
        _caretRect.origin.y = viewSize.height - (_caretRect.origin.y + _caretRect.size.height +
                                                 host::Font::smallSystemFontSize());
        _caretRect.size.height = 0.0;
        _isKeyboardShown = true;
    } else if (notification.name == host::kKeyboardWillHideNotification) {
        dispatcher->dispatchKeyboardWillHide(info);
    } else if (notification.name == host::kKeyboardDidHideNotification) {
        // Hiding resets the caret to an empty rectangle.
        _caretRect = host::Rect();
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
    }
}

void CCEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    const double scaleY = glView ? glView->getScaleY() : 1.0;
    // A negative distance clamps to 0, which puts the view back at _originalRect.
    double shift = distance < 0.0f ? 0.0 : distance;
    shift *= scaleY;
    // Design units become pixels and then points: a distance of 100 at scaleY 1.5 and content
    // scale 2 gives 75.
    shift /= getContentScaleFactor();

    // Views move at once here: the host has no view animations.
    host::Rect frame = _originalRect;
    // The shift direction follows the orientation; an unknown orientation leaves the frame as it
    // is.
    switch (keyboardOrientation()) {
        case host::InterfaceOrientation::Portrait:
            frame.origin.y -= shift;
            break;
        case host::InterfaceOrientation::PortraitUpsideDown:
            frame.origin.y += shift;
            break;
        case host::InterfaceOrientation::LandscapeRight:
            frame.origin.x += shift;
            break;
        case host::InterfaceOrientation::LandscapeLeft:
            frame.origin.x -= shift;
            break;
        default:
            return;
    }
    setFrame(frame);
}

void CCEAGLView::doAnimationWhenAnotherEditBeClicked() {
    // Only once a will-show has been seen. Reposting it runs onUIKeyboardNotification again, which
    // dispatches will-show with the same frames.
    if (_keyboardShowNotification) {
        // A copy: posting stores the notification again.
        const host::Notification notification = *_keyboardShowNotification;
        host::NotificationCenter::defaultCenter().postNotification(notification);
    }
}
