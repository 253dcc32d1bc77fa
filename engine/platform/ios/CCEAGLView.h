#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Size.h"
#include "host/Geometry.h"
#include "host/app/NotificationCenter.h"
#include "host/gl/View.h"
#include "host/input/TextInput.h"

namespace host {
class GLContext;
}

class CCESRenderer;

/// The view the engine draws into: its layer is a GL drawable, it owns the renderer with the GL
/// context and framebuffers, presents the colour buffer after each frame, and takes keyboard
/// input for the engine's text fields.
class CCEAGLView : public host::View, public host::TextInput {
public:
    /// A view with the frame in points; RGB565 colour, no depth buffer, no preserved back
    /// buffer, no share group, no multisampling. Null when the surface cannot be set up.
    static std::unique_ptr<CCEAGLView> viewWithFrame(const host::Rect& frame);
    static std::unique_ptr<CCEAGLView> viewWithFrame(const host::Rect& frame,
                                                     const std::string& format);
    static std::unique_ptr<CCEAGLView> viewWithFrame(const host::Rect& frame,
                                                     const std::string& format, GLuint depth);
    static std::unique_ptr<CCEAGLView> viewWithFrame(const host::Rect& frame,
                                                     const std::string& format, GLuint depth,
                                                     bool retained, host::GLContext* sharegroup,
                                                     bool multisampling, unsigned int samples);
    ~CCEAGLView() override;

    /// Makes the renderer (the GL context and framebuffers) for the drawable; ends the process
    /// when OpenGL ES 2.0 is not available.
    bool setupSurfaceWithSharegroup(host::GLContext* sharegroup);
    /// GL_RGB565 for "EAGLColorFormat565", GL_RGBA8_OES for any other format.
    static GLuint convertPixelFormat(const std::string& pixelFormat);

    /// Resizes the framebuffers to the layer and draws one frame at once.
    void layoutSubviews() override;
    /// Presents the colour buffer.
    void swapBuffers();

    /// The bounds in pixels.
    int getWidth() const;
    int getHeight() const;

    engine::Size surfaceSize() const { return _size; }
    const std::string& pixelFormat() const { return _pixelformat; }
    GLuint depthFormat() const { return _depthFormat; }
    host::GLContext* context() const { return _context; }
    CCESRenderer* renderer() const { return _renderer.get(); }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isKeyboardShown() const { return _isKeyboardShown; }

    /// Touches go to the Director's GL view in pixels (view points times the content scale),
    /// ten at a time. A touch that begins while the keyboard is up first closes the text field
    /// that holds it.
    void touchesBegan(const std::vector<host::Touch>& touches) override;
    void touchesMoved(const std::vector<host::Touch>& touches) override;
    void touchesEnded(const std::vector<host::Touch>& touches) override;
    void touchesCancelled(const std::vector<host::Touch>& touches) override;

    /// Joining a window starts observing the keyboard notifications.
    void didMoveToWindow() override;
    const char* getClassName() const override { return "CCEAGLView"; }

    host::Point convertPointFromViewToSurface(const host::Point& point) const;
    host::Rect convertRectFromViewToSurface(const host::Rect& rect) const;

    // First responder: the view takes the keyboard only while the GL view has asked for it.
    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Text input.
    bool hasText() override { return false; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    host::TextAutocapitalizationType autocapitalizationType() override {
        return host::TextAutocapitalizationType::None;
    }
    std::string textInRange(const host::TextRange* range) override { return std::string(); }
    void replaceRange(const host::TextRange* range, const std::string& text) override {}
    std::unique_ptr<host::TextRange> selectedTextRange() override;
    void setSelectedTextRange(const host::TextRange* range) override {}
    const host::TextRange* markedTextRange() override { return nullptr; }
    void setMarkedTextRange(const host::TextRange* range) override {}
    const void* markedTextStyle() override { return nullptr; }
    void setMarkedTextStyle(const void* style) override {}
    void setMarkedText(const std::string* markedText, int selectedLocation,
                       int selectedLength) override;
    void unmarkText() override;
    const host::TextRange* textRangeFromPosition(const host::TextPosition* from,
                                                 const host::TextPosition* to) override {
        return nullptr;
    }
    const host::TextPosition* positionFromPosition(const host::TextPosition* position,
                                                   int offset) override {
        return nullptr;
    }
    const host::TextPosition* positionFromPosition(const host::TextPosition* position,
                                                   host::TextLayoutDirection direction,
                                                   int offset) override {
        return nullptr;
    }
    int comparePosition(const host::TextPosition* position,
                        const host::TextPosition* other) override {
        return 0;
    }
    int offsetFromPosition(const host::TextPosition* from, const host::TextPosition* to) override {
        return 0;
    }
    const host::TextPosition* positionWithinRange(const host::TextRange* range,
                                                  host::TextLayoutDirection direction) override {
        return nullptr;
    }
    const host::TextRange* characterRangeByExtendingPosition(
        const host::TextPosition* position, host::TextLayoutDirection direction) override {
        return nullptr;
    }
    host::WritingDirection baseWritingDirectionForPosition(
        const host::TextPosition* position, host::TextStorageDirection direction) override {
        return host::WritingDirection::Natural;
    }
    void setBaseWritingDirection(host::WritingDirection direction,
                                 const host::TextRange* range) override {}
    host::Rect firstRectForRange(const host::TextRange* range) override;
    host::Rect caretRectForPosition(const host::TextPosition* position) override {
        return _caretRect;
    }
    const host::TextPosition* closestPositionToPoint(const host::Point& point) override {
        return nullptr;
    }
    const host::TextPosition* closestPositionToPoint(const host::Point& point,
                                                     const host::TextRange* range) override {
        return nullptr;
    }
    const host::TextRange* characterRangeAtPoint(const host::Point& point) override {
        return nullptr;
    }
    const void* selectionRectsForRange(const host::TextRange* range) override { return nullptr; }

    /// The provisional text of an input method, if any.
    const std::optional<std::string>& markedText() const { return _markedText; }

    // The on-screen keyboard.
    void onUIKeyboardNotification(const host::Notification& notification);
    void handleTouchesAfterKeyboardShow();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();

private:
    explicit CCEAGLView(const host::Rect& frame);
    bool initWithFrame(const host::Rect& frame, const std::string& format, GLuint depth,
                       bool retained, host::GLContext* sharegroup, bool multisampling,
                       unsigned int samples);

    std::unique_ptr<CCESRenderer> _renderer;
    host::GLContext* _context = nullptr;
    std::string _pixelformat;
    GLuint _depthFormat = 0;
    bool _preserveBackbuffer = false;
    engine::Size _size;
    bool _discardFramebufferSupported = false;
    bool _multiSampling = false;
    unsigned int _requestedSamples = 0;
    bool _isUseUITextField = true;
    std::optional<std::string> _markedText;
    host::Rect _caretRect;
    host::Rect _originalRect;
    std::optional<host::Notification> _keyboardShowNotification;
    bool _isKeyboardShown = false;
    bool _observingKeyboard = false;
};
