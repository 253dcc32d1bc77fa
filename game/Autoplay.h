#pragma once

#include <functional>

namespace host {
class InputScript;
}

/// The scripted player of headless runs: not part of the game's rules, it only reads what the
/// scene graph shows (buttons and their pictures, the candies by tag 100 with their names and
/// positions, the frame's rotation and whether it is turning, the texts of labels) and taps
/// through the host's scripted input. On the menu it presses play; in a run it keeps the frame
/// open towards the candy due first until the score reaches targetScore, then lets the next
/// candy arrive on the closed axis. What it sees, and each new call to a platform service, it
/// writes to standard output as lines starting "autoplay: ".
std::function<void(long long refresh, host::InputScript& script)> makeAutoplay(int targetScore);
