#pragma once

#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/platform/ios/GLView.h"

class CCEAGLView;

namespace host {
class View;
}

namespace engine {

/// The GL view over one CCEAGLView: creates it when asked, forwards buffer swaps and keyboard
/// requests to it and takes the content scale from it.
class GLViewImpl : public GLView {
public:
    static GLViewImpl* createWithEAGLView(CCEAGLView* eaglview);
    static GLViewImpl* create(const std::string& viewName, const Rect& rect, float frameZoomFactor);

    /// Class-wide: turns the context attributes into the native view's pixel and depth formats.
    static void convertAttrs();
    static const std::string& getPixelFormat();
    static unsigned int getDepthFormat();

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;

    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;

protected:
    GLViewImpl();
    ~GLViewImpl() override;

    bool initWithEAGLView(CCEAGLView* eaglview);
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);

    CCEAGLView* _eaglview;
    // A view made here rather than handed in has no superview to own it until it is shown.
    std::unique_ptr<host::View> _ownedView;
};

}  // namespace engine
