#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/input/InputEvent.h"

namespace host {

/// Touch input for a headless run: touch steps, each at a refresh of the run (counted from 1),
/// in window points.
///
/// The text form has one step per line; blank lines and lines starting with '#' say nothing:
///   tap FRAME X Y [HOLD]               began at FRAME, ended HOLD refreshes later (default 5);
///                                      each tap line has its own identity, 1, 2, 3, ...
///   began|moved|ended|cancelled FRAME IDENTITY X Y
///   background|foreground FRAME          the application leaves for the background or comes
///                                        back, as a minimised window does
/// FRAME and HOLD are positive integers, IDENTITY an integer, X and Y numbers.
class InputScript {
public:
    static constexpr long long kDefaultTapFrames = 5;

    struct Step {
        long long frame;
        InputEvent input;
    };

    /// Adds one step; steps of one refresh keep the order they were added in.
    void add(long long frame, TouchPhase phase, std::intptr_t identity, const Point& location);
    /// Adds a lifecycle step (InputEvent::Kind::EnterBackground or EnterForeground).
    void addLifecycle(long long frame, InputEvent::Kind kind);
    /// Adds a tap: began at frame, ended holdFrames refreshes later at the same place.
    void addTap(long long frame, std::intptr_t identity, const Point& location,
                long long holdFrames = kDefaultTapFrames);

    /// A script read from text; a line that is not a step is skipped with a log line that names
    /// it.
    static InputScript parse(const std::string& text);
    /// parse over a file's contents; false (with a log line) when the file cannot be read.
    static bool loadFile(const std::string& path, InputScript* out);

    /// The steps of one refresh, in order.
    std::vector<InputEvent> eventsForFrame(long long frame) const;

    const std::vector<Step>& getSteps() const { return _steps; }
    bool empty() const { return _steps.empty(); }

private:
    void insert(const Step& step);

    std::vector<Step> _steps;
};

}  // namespace host
