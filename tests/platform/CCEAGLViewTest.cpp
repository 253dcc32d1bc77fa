/*
 * Exercises the GL view and its renderer against a live GL context from GLTestContext. It covers
 * pixel sizes per content scale, depth and stencil attachments, colour format choice, multisample
 * resolve, GL object cleanup and error printing. It also covers the text-input and
 * keyboard-notification paths, which forward to delegates registered with TextInputDispatcher.
 * Each test or fixture builds its own GLTestContext, while the dispatcher and the notification
 * center are reached as singletons.
 */
#include "engine/platform/ios/CCEAGLView.h"

#include <GLES2/gl2ext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/ios/CCESRenderer.h"
#include "engine/platform/ios/SurfaceGL.h"
#include "engine/platform/ios/TextInputDelegate.h"
#include "engine/platform/ios/TextInputDispatcher.h"
#include "host/app/Fatal.h"
#include "host/app/NotificationCenter.h"
#include "host/gl/GLContext.h"
#include "host/gl/Window.h"
#include "tests/support/GLTestContext.h"

namespace {

// Copies the four channel bytes at a pixel pointer into ints, so gmock's ElementsAre can compare
// and print them.
std::vector<int> rgba(const std::uint8_t* pixel) {
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Queries an attachment parameter on whatever framebuffer is currently bound, so the tests rely on
// the view leaving its own framebuffer bound. If the query raises a GL error, the value stays 0.
GLint attachment(GLenum point, GLenum parameter) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, parameter, &value);
    return value;
}

// The view is 640 by 960 points. Its width and height are reported in pixels, scaled by the
// content scale, and the framebuffer must be complete before anything is drawn.
TEST(CCEAGLView, ClearedFrameReadsBackAtThePixelSizeOfTheView) {
    struct Case {
        double scale;
        int pixelWidth, pixelHeight;
    };
    for (const Case& c : {Case{1, 640, 960}, Case{2, 1280, 1920}}) {
        GLTestContext gl;
        CCEAGLView* view = gl.createView(640, 960, c.scale);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getContentScaleFactor(), c.scale);
        EXPECT_EQ(view->getWidth(), c.pixelWidth);
        EXPECT_EQ(view->getHeight(), c.pixelHeight);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        // 0.2, 0.4 and 0.6 times 255 give the bytes 51, 102 and 153 that the readback below
        // expects.
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        view->swapBuffers();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        const host::PixelImage image = GLTestContext::readViewPixels(view);
        ASSERT_EQ(image.width, c.pixelWidth);
        ASSERT_EQ(image.height, c.pixelHeight);
        // Both corners and an interior point are checked, to catch a readback that is only partly
        // cleared or offset.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{c.pixelWidth - 1, c.pixelHeight - 1},
                            std::pair{c.pixelWidth / 2, c.pixelHeight / 3}}) {
            EXPECT_THAT(rgba(image.pixel(x, y)), ::testing::ElementsAre(51, 102, 153, 255))
                << x << "," << y;
        }
        // The same picture was presented.
        host::PixelImage presented;
        // capturePresented returns what swapBuffers presented, and it must match the framebuffer
        // readback byte for byte.
        ASSERT_TRUE(view->context()->capturePresented(&presented));
        EXPECT_EQ(presented.rgba, image.rgba);
    }
}

// Only GL_DEPTH24_STENCIL8_OES attaches both depth and stencil. A 16-bit depth format attaches
// depth alone, 0 attaches neither, and the framebuffer must be complete in all three cases.
TEST(CCEAGLView, StencilIsAttachedOnlyWithThePackedDepthStencilFormat) {
    struct Case {
        GLuint depthFormat;
        GLint depthAttached;
        GLint stencilAttached;
    };
    const Case cases[] = {
        {GL_DEPTH24_STENCIL8_OES, GL_RENDERBUFFER, GL_RENDERBUFFER},
        {GL_DEPTH_COMPONENT16, GL_RENDERBUFFER, GL_NONE},
        {0, GL_NONE, GL_NONE},
    };
    for (const Case& c : cases) {
        GLTestContext gl;
        CCEAGLView* view = gl.createView(32, 16, 2, host::kEAGLColorFormatRGBA8, c.depthFormat);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  c.depthAttached);
        EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  c.stencilAttached);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // 32 by 16 points at scale 2 gives a backing size of 64 by 32.
        EXPECT_EQ(view->renderer()->backingSize().width, 64.0f);
        EXPECT_EQ(view->renderer()->backingSize().height, 32.0f);
    }
}

TEST(CCEAGLView, PixelFormatTextChoosesTheColourBufferFormat) {
    // Unrecognized format text falls back to RGBA8, the same result as the explicit RGBA8 name.
    EXPECT_EQ(CCEAGLView::convertPixelFormat("EAGLColorFormat565"), GLuint(GL_RGB565));
    EXPECT_EQ(CCEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), GLuint(GL_RGBA8_OES));
    EXPECT_EQ(CCEAGLView::convertPixelFormat("anything else"), GLuint(GL_RGBA8_OES));

    GLTestContext gl;
    CCEAGLView* view = gl.createView(8, 8, 1, host::kEAGLColorFormatRGB565, 0);
    ASSERT_NE(view, nullptr);
    // Binds the view's colour renderbuffer and reads its internal format, to confirm that the 565
    // choice actually reached GL.
    glBindRenderbuffer(GL_RENDERBUFFER, view->renderer()->colorRenderBuffer());
    GLint format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB565);
    // The layer reports itself as opaque, and its drawable properties keep the format as text.
    EXPECT_TRUE(view->getLayer().isOpaque());
    EXPECT_EQ(view->getLayer().getDrawableProperties().colorFormat, "EAGLColorFormat565");
}

// viewWithFrame is asked for a multisampled view. The skip comes only after creation, so creation
// is still checked when maxSamples reports 0.
TEST(CCEAGLView, MultisampledFramesAreResolvedIntoTheColourBuffer) {
    GLTestContext gl;
    auto created =
        CCEAGLView::viewWithFrame(host::makeRect(0, 0, 16, 8), host::kEAGLColorFormatRGBA8,
                                  GL_DEPTH24_STENCIL8_OES, false, nullptr, true, 4);
    ASSERT_NE(created, nullptr);
    if (engine::maxSamples() == 0) {
        GTEST_SKIP() << "the GL driver has no multisample renderbuffers";
    }
    CCESRenderer* renderer = created->renderer();
    ASSERT_NE(renderer->msaaFrameBuffer(), 0u);
    // resizeFromLayer must succeed and allocate the multisample colour buffer.
    EXPECT_TRUE(renderer->resizeFromLayer(&created->getLayer()));
    EXPECT_NE(renderer->msaaColorBuffer(), 0u);
    glViewport(0, 0, 16, 8);
    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // After swapBuffers the multisample framebuffer is bound again for further drawing, while the
    // resolved yellow can be read back from the view.
    created->swapBuffers();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->msaaFrameBuffer());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const host::PixelImage image = GLTestContext::readViewPixels(created.get());
    ASSERT_EQ(image.width, 16);
    EXPECT_THAT(rgba(image.pixel(5, 5)), ::testing::ElementsAre(255, 255, 0, 255));
}

// Points are truncated before scaling: 320.75 becomes 320, times 2 is 640, and 480.5 becomes 480,
// times 2 is 960. The result is not 641.5 or 961.
TEST(CCEAGLView, WidthAndHeightTruncateThePointsBeforeScaling) {
    GLTestContext gl;
    CCEAGLView* view = gl.createView(320.75, 480.5, 2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 640);
    EXPECT_EQ(view->getHeight(), 960);
}

// The size in the description is the backing size in pixels, so 20 by 10 points at scale 2 reads
// 40x20. The address is lowercase hex after 0x.
TEST(CCES2Renderer, DescriptionNamesTheObjectAndItsSize) {
    GLTestContext gl;
    CCEAGLView* view = gl.createView(20, 10, 2);
    ASSERT_NE(view, nullptr);
    EXPECT_THAT(view->renderer()->description(),
                ::testing::MatchesRegex("<CCES2Renderer = 0x[0-9a-f]+ \\| size = 40x20>"));
}

TEST(CCES2Renderer, PendingGLErrorsArePrintedWithMethodAndLine) {
    GLTestContext gl;
    // This glEnable leaves one GL error pending. The first print reports and consumes it along
    // with the method and line, and the second print finds nothing and writes nothing.
    glEnable(0x1234);
    ::testing::internal::CaptureStdout();
    engine::printPendingGLError("-[CCES2Renderer resizeFromLayer:]", 42);
    engine::printPendingGLError("-[CCES2Renderer resizeFromLayer:]", 43);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "OpenGL error 0x0500 in -[CCES2Renderer resizeFromLayer:] 42\n");
}

// The fixture's context is made current again before the view is destroyed. Destruction must
// therefore switch to the view's own context to delete its objects, then switch back.
TEST(CCES2Renderer, DestroyingTheViewDeletesItsGLObjectsInItsOwnContext) {
    GLTestContext gl;
    auto view = CCEAGLView::viewWithFrame(host::makeRect(0, 0, 8, 8));
    ASSERT_NE(view, nullptr);
    const GLuint framebuffer = view->renderer()->defaultFrameBuffer();
    gl.makeCurrent();
    // The fixture's framebuffer may have the same name in its own context: it must survive.
    ASSERT_EQ(gl.getFramebuffer(), framebuffer);
    view.reset();
    // The context that was current before destruction is current again afterwards.
    EXPECT_EQ(host::GLContext::currentContext(), gl.getContext());
    EXPECT_TRUE(glIsFramebuffer(gl.getFramebuffer()));
}

// EXPECT_DEATH runs the call in a child process, and its second argument is a regex, hence the
// escaped dots.
TEST(Fatal, PrintsTheMessageAndAborts) {
    EXPECT_DEATH(host::fatal("OpenGL ES 2.O is required."), "OpenGL ES 2\\.O is required\\.");
}

// A delegate that logs each callback as a string, in order, and keeps the most recent keyboard
// info so frames and duration can be checked.
class RecordingDelegate : public engine::TextInputDelegate {
public:
    void insertText(const char* text, std::size_t length) override {
        events.push_back("insert:" + std::string(text, length));
    }
    void deleteBackward() override { events.push_back("delete"); }
    void keyboardWillShow(engine::KeyboardNotificationInfo& info) override {
        record("willShow", info);
    }
    void keyboardDidShow(engine::KeyboardNotificationInfo& info) override {
        record("didShow", info);
    }
    void keyboardWillHide(engine::KeyboardNotificationInfo& info) override {
        record("willHide", info);
    }
    void keyboardDidHide(engine::KeyboardNotificationInfo& info) override {
        record("didHide", info);
    }

    std::vector<std::string> events;
    engine::KeyboardNotificationInfo last;

private:
    void record(const char* name, engine::KeyboardNotificationInfo& info) {
        events.push_back(name);
        last = info;
    }
};

// Each test gets a 320 by 480 point view at content scale 2 on a fresh GL context.
class CCEAGLViewTextInput : public ::testing::Test {
protected:
    void SetUp() override {
        view = gl.createView(320, 480, 2);
        ASSERT_NE(view, nullptr);
    }

    // Posts a named keyboard notification through the default center. It carries the begin and end
    // frames and a duration of 0.25.
    static void postKeyboard(const char* name, const host::Rect& begin, const host::Rect& end) {
        host::Notification notification;
        notification.name = name;
        notification.userInfo = host::KeyboardInfo{begin, end, 0.25};
        host::NotificationCenter::defaultCenter().postNotification(notification);
    }

    GLTestContext gl;
    CCEAGLView* view = nullptr;
};

TEST_F(CCEAGLViewTextInput, TextReachesOnlyTheDelegateThatHoldsTheKeyboard) {
    // With no delegate, typing does nothing.
    view->insertText("lost");
    view->deleteBackward();

    // Registering a delegate is not enough to receive text. Text only reaches the delegate
    // attached with IME.
    RecordingDelegate delegate;
    engine::TextInputDispatcher* dispatcher = engine::TextInputDispatcher::getInstance();
    dispatcher->addDelegate(&delegate);
    view->insertText("not yet");
    EXPECT_TRUE(delegate.events.empty());

    ASSERT_TRUE(dispatcher->attachDelegateWithIME(&delegate));
    view->insertText("héllo");
    // An empty insert produces no event, so only the UTF-8 insert and the delete are logged.
    view->insertText("");
    view->deleteBackward();
    EXPECT_THAT(delegate.events, ::testing::ElementsAre("insert:héllo", "delete"));
    // Removing the delegate that holds the keyboard also clears the dispatcher's keyboard
    // delegate.
    dispatcher->removeDelegate(&delegate);
    EXPECT_EQ(dispatcher->getKeyboardDelegate(), nullptr);
}

TEST_F(CCEAGLViewTextInput, MarkedTextIsInsertedWhenUnmarkedAndDroppedOtherwise) {
    RecordingDelegate delegate;
    engine::TextInputDispatcher* dispatcher = engine::TextInputDispatcher::getInstance();
    dispatcher->addDelegate(&delegate);
    dispatcher->attachDelegateWithIME(&delegate);

    const std::string first = "ka";
    const std::string second = "kan";
    // Each setMarkedText replaces the previous marked text, so the first unmarkText inserts "kan"
    // once.
    view->setMarkedText(&first, 2, 0);
    view->setMarkedText(&second, 3, 0);
    view->unmarkText();
    view->unmarkText();  // nothing left to insert
    view->setMarkedText(&first, 2, 0);
    view->deleteBackward();  // drops the marked text
    // The delete left nothing marked, so this unmark inserts nothing.
    view->unmarkText();
    EXPECT_THAT(delegate.events, ::testing::ElementsAre("insert:kan", "delete"));
}

// canBecomeFirstResponder reads true only while the view is first responder, which only
// becomeFirstResponder grants.
TEST_F(CCEAGLViewTextInput, TheViewTakesTheKeyboardOnlyWhenAsked) {
    EXPECT_FALSE(view->canBecomeFirstResponder());
    EXPECT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->canBecomeFirstResponder());
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->canBecomeFirstResponder());
}

TEST_F(CCEAGLViewTextInput, FixedAnswersOfTheTextProtocol) {
    EXPECT_FALSE(view->hasText());
    EXPECT_EQ(view->autocapitalizationType(), host::TextAutocapitalizationType::None);
    EXPECT_EQ(view->textInRange(nullptr), "");
    auto range = view->selectedTextRange();
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->isEmpty());
    EXPECT_EQ(view->markedTextRange(), nullptr);
    EXPECT_EQ(view->comparePosition(nullptr, nullptr), 0);
    EXPECT_EQ(view->baseWritingDirectionForPosition(nullptr, host::TextStorageDirection::Forward),
              host::WritingDirection::Natural);
    // firstRectForRange gives a rect with an infinite origin rather than a real position.
    EXPECT_TRUE(std::isinf(view->firstRectForRange(nullptr).origin.x));
}

// Show notifications set the keyboard as shown, convert the frames into pixel space for the
// delegates and place the caret above the keyboard; hide notifications clear the shown state.
// Delegates receive these notifications through addDelegate alone, with none attached with IME.
TEST_F(CCEAGLViewTextInput, KeyboardNotificationsUpdateTheCaretAndReachEveryDelegate) {
    RecordingDelegate delegate;
    engine::TextInputDispatcher::getInstance()->addDelegate(&delegate);
    // "below" is the keyboard just off the bottom of a 480-point screen. "up" rests on the bottom
    // edge, since 264 + 216 = 480.
    const host::Rect below = host::makeRect(0, 480, 320, 216);
    const host::Rect up = host::makeRect(0, 264, 320, 216);

    postKeyboard(host::kKeyboardWillShowNotification, below, up);
    postKeyboard(host::kKeyboardDidShowNotification, below, up);
    EXPECT_TRUE(view->isKeyboardShown());
    // Portrait: y flipped to the bottom edge (480 - 264 - 216 = 0), then × content scale 2.
    EXPECT_FLOAT_EQ(delegate.last.end.origin.y, 0.0f);
    EXPECT_FLOAT_EQ(delegate.last.end.size.height, 432.0f);
    // For the begin frame: 480 - 480 - 216 = -216, then times 2 gives -432.
    EXPECT_FLOAT_EQ(delegate.last.begin.origin.y, -432.0f);
    EXPECT_FLOAT_EQ(delegate.last.duration, 0.25f);
    const host::Rect caret = view->caretRectForPosition(nullptr);
    // The caret's y is 480 minus the converted keyboard top (0 + 432) minus a further 12, and its
    // height is zero.
    EXPECT_DOUBLE_EQ(caret.origin.y, 480.0 - (0.0 + 432.0 + 12.0));
    EXPECT_DOUBLE_EQ(caret.size.height, 0.0);

    postKeyboard(host::kKeyboardWillHideNotification, up, below);
    postKeyboard(host::kKeyboardDidHideNotification, up, below);
    EXPECT_FALSE(view->isKeyboardShown());
    // After hiding, the caret rect has zero width.
    EXPECT_DOUBLE_EQ(view->caretRectForPosition(nullptr).size.width, 0.0);
    EXPECT_THAT(delegate.events,
                ::testing::ElementsAre("willShow", "didShow", "willHide", "didHide"));

    // A notification without keyboard frames changes nothing.
    host::Notification bare;
    bare.name = host::kKeyboardDidShowNotification;
    host::NotificationCenter::defaultCenter().postNotification(bare);
    EXPECT_FALSE(view->isKeyboardShown());
    // No further delegate events were logged.
    EXPECT_EQ(delegate.events.size(), 4u);
}

// doAnimationWhenAnotherEditBeClicked reposts the last saved will-show notification. Until one has
// been posted, it does nothing.
TEST_F(CCEAGLViewTextInput, AnotherEditRepostsTheSavedKeyboardShow) {
    RecordingDelegate delegate;
    engine::TextInputDispatcher::getInstance()->addDelegate(&delegate);
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(delegate.events.empty());
    postKeyboard(host::kKeyboardWillShowNotification, host::makeRect(0, 480, 320, 216),
                 host::makeRect(0, 264, 320, 216));
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_THAT(delegate.events, ::testing::ElementsAre("willShow", "willShow"));
}

TEST_F(CCEAGLViewTextInput, KeyboardShiftMovesTheViewUpInPortrait) {
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 100.0f);
    EXPECT_DOUBLE_EQ(view->getFrame().origin.y, -50.0);  // 100 design units / content scale 2
    // A negative shift ends with the origin at 0, not at -50 + 15 or +15.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, -30.0f);
    EXPECT_DOUBLE_EQ(view->getFrame().origin.y, 0.0);
}

}  // namespace
