/*
 * Tests for View and its window. Layout must run once per change of size or contents scale, and
 * never for a bare move. A superview owns its subviews through unique_ptr and hands them back on
 * removal. Views are told each time they enter or leave a window. First responder rules and
 * conversion of rectangles from window points are also checked. CountingView records layouts and
 * window moves and bumps an outside counter on destruction, so a test can see when a view was
 * freed.
 */
#include "host/gl/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/gl/Window.h"

namespace {

// Counts layoutSubviews calls, records the window seen at each didMoveToWindow, and answers
// canBecomeFirstResponder from canBecome.
class CountingView : public host::View {
public:
    using host::View::View;
    void layoutSubviews() override { ++layouts; }
    void didMoveToWindow() override { windows.push_back(getWindow()); }
    bool canBecomeFirstResponder() override { return canBecome; }
    // The counter lives outside the view, so a test can still read it after the view has been
    // freed.
    ~CountingView() override { ++*destroyed; }

    int layouts = 0;
    std::vector<host::Window*> windows;
    bool canBecome = true;
    int* destroyed = nullptr;
};

// The frame origin (5, 7) is deliberately not zero, so the size and the position can change
// independently of each other.
std::unique_ptr<CountingView> makeView(int* destroyed, double width = 10, double height = 20) {
    auto view = std::make_unique<CountingView>(host::makeRect(5, 7, width, height));
    view->destroyed = destroyed;
    return view;
}

TEST(View, LayoutRunsOnceAfterEachChangeOfSizeOrScale) {
    int destroyed = 0;
    auto view = makeView(&destroyed);
    // A new view needs one layout. The second call finds nothing changed and does not run layout
    // again.
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);

    // Only the origin changes, so the layout count stays at 1.
    view->setFrame(host::makeRect(50, 70, 10, 20));  // moved, not resized
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);

    // At scale 3, 10 × 20 points gives a 30 × 60 pixel layer.
    view->setContentScaleFactor(3.0);
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(view->getLayer().getContentsScale(), 3.0);
    EXPECT_EQ(view->getLayer().getPixelWidth(), 30);
    EXPECT_EQ(view->getLayer().getPixelHeight(), 60);

    // A width change from 10 to 11 triggers layout, and the layer's bounds follow the new width.
    view->setFrame(host::makeRect(0, 0, 11, 20));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
    EXPECT_EQ(view->getBounds().origin.x, 0.0);
    EXPECT_EQ(view->getLayer().getBounds().size.width, 11.0);
}

TEST(View, SuperviewOwnsItsSubviewsAndWindowsAreToldOfMoves) {
    int destroyed = 0;
    auto window = host::Window::createHeadless(host::makeRect(0, 0, 100, 100));
    // addSubview takes ownership and returns a raw pointer to the same object. The cast holds
    // because makeView built a CountingView.
    CountingView* view = static_cast<CountingView*>(window->addSubview(makeView(&destroyed)));
    EXPECT_EQ(view->getWindow(), window.get());
    EXPECT_EQ(view->windows, (std::vector<host::Window*>{window.get()}));

    // Removal hands ownership back and tells the view it now has no window (nullptr). A second
    // removal has no superview, so it returns nullptr and destroys nothing.
    std::unique_ptr<host::View> taken = view->removeFromSuperview();
    EXPECT_EQ(taken.get(), view);
    EXPECT_EQ(view->getSuperview(), nullptr);
    EXPECT_EQ(view->windows, (std::vector<host::Window*>{window.get(), nullptr}));
    EXPECT_EQ(view->removeFromSuperview(), nullptr);
    EXPECT_EQ(destroyed, 0);

    window->addSubview(std::move(taken));
    // The returned unique_ptr is a temporary, so the view dies at the end of this statement.
    view->removeFromSuperview();  // dropping the result destroys the view
    EXPECT_EQ(destroyed, 1);

    window->addSubview(makeView(&destroyed));
    // Destroying the window destroys the subview it still owns.
    window.reset();
    EXPECT_EQ(destroyed, 2);
}

// A view outside any window cannot become first responder, and a view whose
// canBecomeFirstResponder returns false is refused. Passing first responder to another view takes
// it from the previous one. Removing the first responder from its window clears the window's first
// responder.
TEST(View, FirstResponderNeedsAWindowAndConsent) {
    int destroyed = 0;
    auto loose = makeView(&destroyed);
    EXPECT_FALSE(loose->becomeFirstResponder());

    auto window = host::Window::createHeadless(host::makeRect(0, 0, 100, 100));
    auto* first = static_cast<CountingView*>(window->addSubview(makeView(&destroyed)));
    auto* second = static_cast<CountingView*>(window->addSubview(makeView(&destroyed)));
    second->canBecome = false;
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_EQ(window->getFirstResponder(), first);

    second->canBecome = true;
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_TRUE(second->isFirstResponder());

    second->removeFromSuperview();
    EXPECT_EQ(window->getFirstResponder(), nullptr);
}

TEST(View, RectanglesFromTheWindowAreShiftedByEachFrameOrigin) {
    auto window = host::Window::createHeadless(host::makeRect(0, 0, 100, 100));
    host::View* outer =
        window->addSubview(std::make_unique<host::View>(host::makeRect(10, 20, 50, 50)));
    host::View* inner = outer->addSubview(std::make_unique<host::View>(host::makeRect(1, 2, 5, 5)));
    // Each enclosing frame origin is subtracted: x is 100 − 10 − 1 = 89 and y is 200 − 20 − 2 =
    // 178. The size passes through unchanged.
    const host::Rect converted = inner->convertRectFromWindow(host::makeRect(100, 200, 3, 4));
    EXPECT_EQ(converted.origin.x, 89.0);
    EXPECT_EQ(converted.origin.y, 178.0);
    EXPECT_EQ(converted.size.width, 3.0);
}

}  // namespace
