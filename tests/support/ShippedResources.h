#pragma once

#include <string>

/// Links every shipped resource file into the folder (folders made, files linked), so that a
/// test reads the game's own pictures, sounds and font there and may still replace or remove one
/// file without touching the shipped one. Fails the current test when ENGINE_TEST_RESOURCES is
/// not set.
void linkShippedResources(const std::string& folder);
