#pragma once

#include <memory>
#include <utility>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "host/app/Application.h"
#include "host/gl/Window.h"

namespace engine {
namespace test {

/// The platform delegate's part of a whole run: the surface view over the window, wrapped in the
/// GL view that the Director draws into, and the engine's Application run; on the way out the
/// Director ends and the pool is emptied. A test derives a named class to register it.
class GLViewAppDelegate : public host::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching(host::Window& window) override {
        std::unique_ptr<CCEAGLView> surface = CCEAGLView::viewWithFrame(
            window.getBounds(), host::kEAGLColorFormatRGBA8, 0x88F0, false, nullptr, false, 0);
        if (surface == nullptr) {
            return false;
        }
        auto* view = static_cast<CCEAGLView*>(window.addSubview(std::move(surface)));
        window.makeKeyAndVisible();
        Director::getInstance()->setGLView(GLViewImpl::createWithEAGLView(view));
        Application::getInstance()->run();
        return true;
    }
    void applicationWillTerminate() override {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
};

}  // namespace test
}  // namespace engine
