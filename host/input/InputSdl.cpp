/*
 * Turns one SDL event into an InputEvent. The left mouse button and fingers become touches, and
 * losing the focus becomes CancelAll. Every other event, and every skipped case, falls through to
 * a default None event.
 */
#include "host/input/InputSdl.h"

#include <SDL.h>

namespace host {

namespace {

InputEvent touchEvent(TouchPhase phase, std::intptr_t identity, double x, double y) {
    InputEvent input;
    input.kind = InputEvent::Kind::Touch;
    input.phase = phase;
    input.identity = identity;
    input.location = Point{x, y};
    return input;
}

}  // namespace

InputEvent translateSdlEvent(const SDL_Event& event, const Size& windowSize) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL_TOUCH_MOUSEID marks mouse events that SDL makes up from fingers. Buttons other
            // than the left are ignored too, so a right click makes no touch.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            return touchEvent(
                event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                kMouseTouchIdentity, event.button.x, event.button.y);
        case SDL_MOUSEMOTION:
            // Motion counts only while the left button is held, so moving the mouse with the
            // button up makes no Moved step.
            if (event.motion.which == SDL_TOUCH_MOUSEID ||
                (event.motion.state & SDL_BUTTON_LMASK) == 0) {
                break;
            }
            return touchEvent(TouchPhase::Moved, kMouseTouchIdentity, event.motion.x,
                              event.motion.y);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const TouchPhase phase = event.type == SDL_FINGERDOWN     ? TouchPhase::Began
                                     : event.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                      : TouchPhase::Ended;
            // Finger places arrive as fractions of the window. In an 800 by 600 window, x 0.25 and
            // y 0.5 become (200, 300).
            return touchEvent(phase, static_cast<std::intptr_t>(event.tfinger.fingerId),
                              static_cast<double>(event.tfinger.x) * windowSize.width,
                              static_cast<double>(event.tfinger.y) * windowSize.height);
        }
        case SDL_WINDOWEVENT:
            // Only focus loss is translated; every other window event gives None here.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                InputEvent input;
                input.kind = InputEvent::Kind::CancelAll;
                return input;
            }
            break;
        default:
            break;
    }
    return InputEvent{};
}

}  // namespace host
