#pragma once

namespace audio {

/// A play that nothing may play answers this (the engine or its group is switched off, or the
/// buffer is not loaded).
inline constexpr unsigned int CD_MUTE = 0xFEEDBAB;
/// A play for which no source could be used answers this.
inline constexpr unsigned int CD_NO_SOURCE = 0xFEEDFAC;

/// Sources the sound engine asks OpenAL for.
inline constexpr int CD_SOURCE_LIMIT = 32;
/// Buffer ids at start, and the step the table grows by.
inline constexpr int CD_BUFFERS_START = 64;
inline constexpr int CD_BUFFERS_INCREMENT = 16;

/// Buffer states.
inline constexpr int CD_BS_EMPTY = 0;
inline constexpr int CD_BS_LOADED = 1;
inline constexpr int CD_BS_FAILED = 2;

/// The mixer rate when none was set.
inline constexpr float CD_SAMPLE_RATE_DEFAULT = 44100.0f;

/// Notifications, posted on the default notification centre without an object.
inline constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
inline constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
inline constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

/// The report of a second instance of a singleton.
inline constexpr const char* kCDSecondSingletonMessage =
    "Attempted to allocate a second instance of a singleton.";

}  // namespace audio
