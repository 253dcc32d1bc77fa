/*
 * One process-wide screen whose setters refuse bad values and keep the old one; NaN sizes fail the
 * > 0 tests too.
 */
#include "host/gl/Screen.h"

namespace host {

Screen& Screen::mainScreen() {
    static Screen instance;
    return instance;
}

bool Screen::setScale(double scale) {
    if (scale != 1.0 && scale != 2.0 && scale != 3.0) {
        return false;
    }
    _scale = scale;
    return true;
}

bool Screen::setSize(const Size& size) {
    if (!(size.width > 0.0) || !(size.height > 0.0)) {
        return false;
    }
    _bounds.size = size;
    return true;
}

}  // namespace host
