#pragma once

#include "engine/platform/ios/ApplicationProtocol.h"

namespace engine {

/// The process-wide application object; the game derives its delegate from it.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    /// Launches the application; the frame driver starts only when the launch succeeds. Answers
    /// 0, or 1 when the launch fails.
    int run();

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const char* url) override;
    virtual void applicationScreenSizeChanged(float newWidth, float newHeight) {}

private:
    static Application* sm_pSharedApplication;
};

}  // namespace engine
