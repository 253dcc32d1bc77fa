#pragma once

#include <cstddef>

#include "engine/platform/ios/KeyboardNotificationInfo.h"

namespace engine {

/// An engine text field that takes keyboard input through the text-input dispatcher. A delegate
/// leaves the dispatcher when it is destroyed.
class TextInputDelegate {
public:
    virtual ~TextInputDelegate();

    virtual void insertText(const char* text, std::size_t length) = 0;
    virtual void deleteBackward() = 0;

    virtual void keyboardWillShow(KeyboardNotificationInfo& info) = 0;
    virtual void keyboardDidShow(KeyboardNotificationInfo& info) = 0;
    virtual void keyboardWillHide(KeyboardNotificationInfo& info) = 0;
    virtual void keyboardDidHide(KeyboardNotificationInfo& info) = 0;
};

}  // namespace engine
