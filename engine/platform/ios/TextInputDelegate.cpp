/*
 * Destroying a delegate removes it from the dispatcher's list and from holding the keyboard.
 */
#include "engine/platform/ios/TextInputDelegate.h"

#include "engine/platform/ios/TextInputDispatcher.h"

namespace engine {

TextInputDelegate::~TextInputDelegate() {
    TextInputDispatcher::getInstance()->removeDelegate(this);
}

}  // namespace engine
