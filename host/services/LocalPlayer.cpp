#include "host/services/LocalPlayer.h"

#include <utility>

#include "host/app/RunLoop.h"
#include "host/gl/ViewController.h"
#include "host/services/ServiceJournal.h"

namespace host {

namespace {

/// The sign-in view the service offers when it cannot sign the player in by itself.
class SignInViewController : public ViewController {
public:
    const char* getClassName() const override { return "GKSignInViewController"; }
};

}  // namespace

LocalPlayer& LocalPlayer::localPlayer() {
    static LocalPlayer player;
    return player;
}

void LocalPlayer::setAuthenticateHandler(AuthenticateHandler handler) {
    ServiceJournal::shared().record("setAuthenticateHandler");
    _handler = std::move(handler);
    const unsigned long long request = ++_requests;
    RunLoop::main().addOperation([this, request] { answer(request); });
}

void LocalPlayer::answer(unsigned long long request) {
    // A reset since the request was made forgets it.
    if (request != _requests) {
        return;
    }
    // The handler may set a new one; the running one stays alive until it returns.
    AuthenticateHandler handler = _handler;
    switch (_mode) {
        case AuthenticationMode::Local:
            _authenticated = true;
            ServiceJournal::shared().record("authenticated");
            if (handler) {
                handler(nullptr, nullptr);
            }
            break;
        case AuthenticationMode::Never: {
            ServiceJournal::shared().record("authenticationFailed");
            const std::string error = "the leaderboard service is not available";
            if (handler) {
                handler(nullptr, &error);
            }
            break;
        }
        case AuthenticationMode::NeedsView:
            ServiceJournal::shared().record("authenticationNeedsView");
            if (handler) {
                handler(std::make_shared<SignInViewController>(), nullptr);
            }
            break;
    }
}

void LocalPlayer::reset() {
    _handler = nullptr;
    _mode = AuthenticationMode::Local;
    _authenticated = false;
    ++_requests;
}

}  // namespace host
