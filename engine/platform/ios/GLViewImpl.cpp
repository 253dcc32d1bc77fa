/*
 * Ties the abstract GL view to a CCEAGLView, either one handed in or one created here from a
 * rectangle and the class-wide context attributes. Both factories init and then autorelease, and
 * frame and design sizes start equal to the native view's size. The pixel and depth formats are
 * file-level state that convertAttrs sets before a view is created.
 */
#include "engine/platform/ios/GLViewImpl.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "engine/platform/ios/CCDirectorCaller.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "host/gl/Layer.h"

namespace engine {

namespace {
// These defaults match GLView's default context attributes; convertAttrs can only replace them.
std::string s_pixelFormat = host::kEAGLColorFormatRGB565;
unsigned int s_depthFormat = GL_DEPTH_COMPONENT16;
}  // namespace

GLViewImpl* GLViewImpl::createWithEAGLView(CCEAGLView* eaglview) {
    // Deleting a null pointer does nothing, so the failure path below covers both a failed
    // allocation and a failed init.
    auto* ret = new (std::nothrow) GLViewImpl();
    if (ret != nullptr && ret->initWithEAGLView(eaglview)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName, const Rect& rect,
                               float frameZoomFactor) {
    auto* ret = new (std::nothrow) GLViewImpl();
    if (ret != nullptr && ret->initWithRect(viewName, rect, frameZoomFactor)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

void GLViewImpl::convertAttrs() {
    const GLContextAttributes& attrs = getContextAttributes();
    // Only exactly 8/8/8/8 colour bits, or exactly 24 depth with 8 stencil bits, change a format;
    // any other attributes leave the current one.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        s_pixelFormat = host::kEAGLColorFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        s_depthFormat = GL_DEPTH24_STENCIL8_OES;
    }
}

const std::string& GLViewImpl::getPixelFormat() {
    return s_pixelFormat;
}

unsigned int GLViewImpl::getDepthFormat() {
    return s_depthFormat;
}

GLViewImpl::GLViewImpl() : _eaglview(nullptr) {}

GLViewImpl::~GLViewImpl() = default;

bool GLViewImpl::initWithEAGLView(CCEAGLView* eaglview) {
    // A view handed in here is not stored in _ownedView, so this object never destroys it.
    _eaglview = eaglview;
    _screenSize =
        Size(static_cast<float>(_eaglview->getWidth()), static_cast<float>(_eaglview->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect,
                              float frameZoomFactor) {
    // Must run before the view is made, because viewWithFrame receives the formats it sets.
    convertAttrs();
    std::unique_ptr<CCEAGLView> eaglview = CCEAGLView::viewWithFrame(
        host::makeRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
        s_pixelFormat, s_depthFormat, false, nullptr, false, 0);
    if (eaglview == nullptr) {
        return false;
    }
    eaglview->setMultipleTouchEnabled(true);
    setViewName(viewName);
    // The raw pointer is taken before the move, which empties eaglview.
    _eaglview = eaglview.get();
    _ownedView = std::move(eaglview);
    _screenSize =
        Size(static_cast<float>(_eaglview->getWidth()), static_cast<float>(_eaglview->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

void GLViewImpl::end() {
    CCDirectorCaller::destroy();
    // Taking the view out of its window destroys it; the Director has already let go of us.
    _eaglview->removeFromSuperview();
    _ownedView.reset();
    _eaglview = nullptr;
    // Comes last because releasing may destroy this object.
    release();
}

bool GLViewImpl::isOpenGLReady() {
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers() {
    _eaglview->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (open) {
        _eaglview->becomeFirstResponder();
    } else {
        _eaglview->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    // Sets the engine scales directly, outside applyDesignResolution; the view is only asked to
    // lay out again.
    _scaleX = _scaleY = contentScaleFactor;
    _eaglview->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return static_cast<float>(_eaglview->getContentScaleFactor());
}

bool GLViewImpl::isRetinaDisplay() const {
    // The comparison is exact, so a factor of 3.0 answers false.
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const {
    return _eaglview;
}

}  // namespace engine
