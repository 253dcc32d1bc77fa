#pragma once

#include <string>

namespace host {

enum class UserInterfaceIdiom {
    Phone = 0,
    Pad = 1,
};

/// The device the program runs on: phone or pad, and the platform's version.
class Device {
public:
    static Device& currentDevice();

    UserInterfaceIdiom getUserInterfaceIdiom() const { return _idiom; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { _idiom = idiom; }

    /// The platform version as text ("9.0" unless set).
    const std::string& getSystemVersion() const { return _systemVersion; }
    void setSystemVersion(const std::string& version) { _systemVersion = version; }

private:
    Device() = default;

    UserInterfaceIdiom _idiom = UserInterfaceIdiom::Phone;
    std::string _systemVersion = "9.0";
};

}  // namespace host
