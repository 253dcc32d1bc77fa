/*
 * Keeps one process-wide list of text-input delegates. Text and deletions go only to the single
 * delegate attached as keyboard holder, while keyboard notifications walk the whole list through
 * dispatchToAll. A delegate has to be added before it can attach. A removal during a walk only
 * nulls its slot, and the outermost walk compacts the list when it ends, so indices stay valid
 * while delegate callbacks add or remove delegates.
 */
#include "engine/platform/ios/TextInputDispatcher.h"

#include <algorithm>

#include "engine/platform/ios/TextInputDelegate.h"

namespace engine {

TextInputDispatcher* TextInputDispatcher::getInstance() {
    static TextInputDispatcher instance;
    return &instance;
}

void TextInputDispatcher::addDelegate(TextInputDelegate* delegate) {
    // The linear find keeps each pointer at most once, so adding an already listed delegate does
    // nothing.
    if (delegate && std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
        _delegates.push_back(delegate);
    }
}

void TextInputDispatcher::removeDelegate(TextInputDelegate* delegate) {
    // While the list is walked, a leaving delegate is only cleared.
    if (_dispatching > 0) {
        // Nulling instead of erasing keeps positions stable for the index loop in dispatchToAll;
        // the slot is skipped and erased once the walk ends.
        std::replace(_delegates.begin(), _delegates.end(), delegate,
                     static_cast<TextInputDelegate*>(nullptr));
    } else {
        _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate),
                         _delegates.end());
    }
    if (_keyboardDelegate == delegate) {
        _keyboardDelegate = nullptr;
    }
}

bool TextInputDispatcher::attachDelegateWithIME(TextInputDelegate* delegate) {
    if (!delegate ||
        std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
        return false;
    }
    // Attaching replaces any earlier holder without telling it.
    _keyboardDelegate = delegate;
    return true;
}

bool TextInputDispatcher::detachDelegateWithIME(TextInputDelegate* delegate) {
    if (!delegate || _keyboardDelegate != delegate) {
        return false;
    }
    _keyboardDelegate = nullptr;
    return true;
}

void TextInputDispatcher::insertText(const char* text, std::size_t length) {
    if (!text || length == 0 || !_keyboardDelegate) {
        return;
    }
    _keyboardDelegate->insertText(text, length);
}

void TextInputDispatcher::deleteBackward() {
    if (_keyboardDelegate) {
        _keyboardDelegate->deleteBackward();
    }
}

void TextInputDispatcher::dispatchToAll(
    void (TextInputDelegate::*member)(KeyboardNotificationInfo&), KeyboardNotificationInfo& info) {
    // A counter rather than a flag, so a walk started from inside a callback does not compact the
    // list under the outer walk.
    ++_dispatching;
    // Delegates added during the walk wait for the next notification.
    const std::size_t count = _delegates.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexing rather than iterators: a push_back from a callback may reallocate, and the
        // element is read again on each pass.
        if (_delegates[i]) {
            (_delegates[i]->*member)(info);
        }
    }
    // Only the outermost walk erases the slots nulled by removals made meanwhile.
    if (--_dispatching == 0) {
        _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), nullptr),
                         _delegates.end());
    }
}

void TextInputDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    dispatchToAll(&TextInputDelegate::keyboardWillShow, info);
}

void TextInputDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    dispatchToAll(&TextInputDelegate::keyboardDidShow, info);
}

void TextInputDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    dispatchToAll(&TextInputDelegate::keyboardWillHide, info);
}

void TextInputDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    dispatchToAll(&TextInputDelegate::keyboardDidHide, info);
}

}  // namespace engine
