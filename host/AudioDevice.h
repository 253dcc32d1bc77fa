#pragma once

#include <mutex>
#include <string>

namespace host {

/// The one OpenAL output device of the process, shared by everyone who plays sound: each user
/// opens it (a reference) and makes its own context on it; the last close closes the device,
/// which also finishes a wave-file output. When no real device opens (a machine without a sound
/// card), sound goes to a silent output of the host's own that consumes samples in real time, so
/// sources play and finish as they would on a card.
class AudioDevice {
public:
    /// The shared device with one more reference; null when no output can be made.
    static AudioDevice* open();
    /// Drops one reference; the last closes the device.
    void close();

    /// Makes open answer null while true: a machine with no output at all.
    static void setUnavailable(bool unavailable);

    /// The device as OpenAL knows it (host-internal).
    void* handle() const { return _handle; }
    /// True when sound goes to the host's silent output.
    bool isSilentOutput() const { return _silent; }
    const std::string& name() const { return _name; }
    /// Held while the silent output renders; contexts are made and destroyed under it, since
    /// that reshapes the device's mixing state.
    static std::mutex& outputMutex();
    /// Starts the silent output once the device has a context, which fixes its format.
    void startSilentOutput();

private:
    friend void stopOutputAtExit();  // an exit handler
    AudioDevice() = default;
    ~AudioDevice();

    void* _handle = nullptr;
    bool _silent = false;
    std::string _name;
    int _references = 0;
    struct Renderer;
    Renderer* _renderer = nullptr;
};

}  // namespace host
