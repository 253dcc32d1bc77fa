#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/events/EventTouch.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

enum class ResolutionPolicy {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

struct GLContextAttributes {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

/// The engine's picture of the drawing surface: frame size in pixels, the design resolution the
/// game lays out in, and the scale and viewport that map one onto the other. It turns platform
/// touches into engine::Touch records in design units and dispatches them.
class GLView : public Ref {
public:
    GLView();
    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual bool shouldClose() { return false; }
    virtual void pollInputEvents();
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoom(float zoomFactor) {}
    virtual float getFrameZoom() const { return 1.0f; }
    virtual void setPointerVisible(bool visible) {}
    virtual int getPixelRatio() const { return 1; }

    virtual bool setContentScaleFactor(float scaleFactor) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual void* getEAGLView() const { return nullptr; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    virtual void setDesignResolutionSize(float width, float height,
                                         ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    /// Platform touches: num identities with their positions in frame pixels, origin top left.
    /// A new identity takes the lowest free of 15 touch slots (more are ignored); a known one is
    /// skipped. The touches that took a slot are dispatched as one began event.
    virtual void beginTouches(int num, const std::intptr_t ids[], const float xs[],
                              const float ys[]);
    /// Moves the touches of known identities and dispatches them.
    virtual void moveTouches(int num, const std::intptr_t ids[], const float xs[],
                             const float ys[]);
    /// The touches of known identities end: dispatched, then their slots and records freed.
    virtual void endTouches(int num, const std::intptr_t ids[], const float xs[], const float ys[]);
    virtual void cancelTouches(int num, const std::intptr_t ids[], const float xs[],
                               const float ys[]);

    /// Class-wide: the GL surface every view is created with.
    static void setContextAttributes(const GLContextAttributes& attributes);
    static const GLContextAttributes& getContextAttributes();

protected:
    void applyDesignResolution();
    /// Ended and cancelled touches alike.
    void finishTouches(EventTouch::EventCode code, int num, const std::intptr_t ids[],
                       const float xs[], const float ys[]);
    /// A point in frame pixels as a view point in design units.
    Vec2 toDesignPoint(float x, float y) const;

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;
};

}  // namespace engine
