#pragma once

#include <cstddef>
#include <vector>

#include "engine/platform/ios/KeyboardNotificationInfo.h"

namespace engine {

class TextInputDelegate;

/// Hands keyboard text to the text field that holds the keyboard, and keyboard moves to every
/// text field.
class TextInputDispatcher {
public:
    /// The process-wide dispatcher, created on first use.
    static TextInputDispatcher* getInstance();

    /// Adds a delegate once; null is ignored.
    void addDelegate(TextInputDelegate* delegate);
    /// Removes the delegate; it also stops holding the keyboard.
    void removeDelegate(TextInputDelegate* delegate);
    /// The added delegate takes the keyboard; false when it was not added.
    bool attachDelegateWithIME(TextInputDelegate* delegate);
    /// The delegate gives the keyboard up; false when it did not hold it.
    bool detachDelegateWithIME(TextInputDelegate* delegate);
    TextInputDelegate* getKeyboardDelegate() const { return _keyboardDelegate; }

    /// To the delegate that holds the keyboard; nothing for null text or zero length.
    void insertText(const char* text, std::size_t length);
    void deleteBackward();

    /// To every delegate in the order they were added.
    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

private:
    TextInputDispatcher() = default;
    void dispatchToAll(void (TextInputDelegate::*member)(KeyboardNotificationInfo&),
                       KeyboardNotificationInfo& info);

    std::vector<TextInputDelegate*> _delegates;
    int _dispatching = 0;
    TextInputDelegate* _keyboardDelegate = nullptr;
};

}  // namespace engine
