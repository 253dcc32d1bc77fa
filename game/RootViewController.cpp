/*
 * Answers the platform's rotation questions for the game's root view. After a rotation it passes
 * the GL view's size to the engine's application object.
 */
#include "game/RootViewController.h"

#include "engine/core/Director.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLView.h"
#include "host/app/Application.h"

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == static_cast<int>(host::InterfaceOrientation::LandscapeRight) ||
           orientation == static_cast<int>(host::InterfaceOrientation::LandscapeLeft);
}

void RootViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/) {
    engine::Director* director = engine::Director::getExistingInstance();
    engine::GLView* glview = director != nullptr ? director->getOpenGLView() : nullptr;
    // Before the director and its GL view exist there is nothing to resize, so a rotation then
    // does nothing.
    if (glview == nullptr || glview->getEAGLView() == nullptr) {
        return;
    }
    auto* view = static_cast<CCEAGLView*>(glview->getEAGLView());
    engine::Application::getInstance()->applicationScreenSizeChanged(
        static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
}
