#pragma once

#include <functional>
#include <memory>
#include <string>

namespace host {

class ViewController;

/// How the leaderboard service answers an authentication request here.
enum class AuthenticationMode {
    /// The player is signed in without a view (the default).
    Local,
    /// The service is not available: the handler hears an error.
    Never,
    /// The service offers a sign-in view controller; the player stays signed out.
    NeedsView,
};

/// The player of this device as the leaderboard service knows them. Nothing here reaches the
/// network: the service is local. Main thread only.
class LocalPlayer {
public:
    /// The offered sign-in controller (or null) and the error text (or null).
    using AuthenticateHandler = std::function<void(std::shared_ptr<ViewController> viewController,
                                                   const std::string* error)>;

    static LocalPlayer& localPlayer();

    bool isAuthenticated() const { return _authenticated; }

    /// Keeps handler and asks the service to authenticate: on the main run loop's next turn the
    /// player is signed in (or not, as the mode says) and the handler is told.
    void setAuthenticateHandler(AuthenticateHandler handler);

    /// The answer later requests get (tests).
    void setAuthenticationMode(AuthenticationMode mode) { _mode = mode; }
    AuthenticationMode getAuthenticationMode() const { return _mode; }
    /// Signed out, no handler, requests under way forgotten, the mode back to Local (tests).
    void reset();

private:
    LocalPlayer() = default;
    void answer(unsigned long long request);

    AuthenticateHandler _handler;
    AuthenticationMode _mode = AuthenticationMode::Local;
    unsigned long long _requests = 0;
    bool _authenticated = false;
};

}  // namespace host
