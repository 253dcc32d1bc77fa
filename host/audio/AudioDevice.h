#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace host {

/// The one OpenAL output device of the process, shared by everyone who plays sound: each user
/// opens it (a reference) and makes its own context on it; the last close closes the device,
/// which also finishes a wave-file output. When no real device opens (a machine without a sound
/// card), sound goes to a silent output of the host's own that consumes samples in real time, so
/// sources play and finish as they would on a card.
///
/// Exit stops the shared output (see registerExitWork). From then on nothing opens the device or
/// makes a context on it again, and work that uses OpenAL is refused (see OutputUse), since
/// OpenAL's own teardown follows.
class AudioDevice {
public:
    /// The shared device with one more reference; null when no output can be made, or once exit
    /// has begun stopping the output.
    static AudioDevice* open();
    /// Drops one reference; the last closes the device, unless exit has begun stopping the output:
    /// then the stop closes it.
    void close();

    /// Registers, once for the process, the exit work that stops the shared output (open does
    /// it too). Exit runs its work in the reverse order of registration: code that opens the
    /// device on a thread of its own, and has exit wait for that thread, calls this before it
    /// registers the wait, so that the output is stopped only after the thread is done with it.
    static void registerExitWork();

    /// Work that opens or closes the device, makes or destroys contexts, or calls OpenAL on them,
    /// runs while one of these lives on its thread: granted (true) unless exit has begun stopping
    /// the shared output, and then refused (false), the work left undone. Exit's stop waits for the
    /// uses under way on other threads and refuses those asked for after it begins, so no thread is
    /// inside OpenAL while the process takes it down. Any thread may ask, also from inside another
    /// use; a use must not wait for the thread that exits. Work may itself exit (a handler it calls
    /// ending the process, say): exit does not wait for the uses of that thread, since exit never
    /// returns to them. Granting costs a few atomic operations and takes no lock, so every call
    /// into OpenAL may ask.
    class OutputUse {
    public:
        OutputUse();
        ~OutputUse();
        OutputUse(const OutputUse&) = delete;
        OutputUse& operator=(const OutputUse&) = delete;

        explicit operator bool() const { return _granted; }

    private:
        bool _granted;
    };

    /// Runs the work under an OutputUse; false, the work not run, when the use is refused.
    static bool withOutput(const std::function<void()>& work);
    /// True from the moment exit begins stopping the shared output: no use is granted from then on.
    static bool outputStopped();
    /// Registers work that ends what uses the output on threads of its own (the streaming players'
    /// threads). Exit's stop runs every such work once the uses under way have ended and before it
    /// closes the device. A thread that uses the output on its own is started, and made known to
    /// its work, inside an OutputUse: so the stop either finds it or it never starts.
    static void addStopWork(void (*work)());

    /// Makes open answer null while true: a machine with no output at all.
    static void setUnavailable(bool unavailable);

    /// The format of an output the host mixes itself (the silent output, an output rendered on
    /// request): interleaved stereo 16-bit samples at this rate.
    static constexpr int kLoopbackRate = 44100;

    /// Test support: a device of its own that mixes only when render asks, handed out by open in
    /// place of the shared device until it is closed, so that a recording holds exactly what the
    /// sources did over the frames mixed, however late its caller runs. Null when it cannot be
    /// made or one is already in place.
    static AudioDevice* openRenderedOnRequest();
    /// Mixes the next frames of an output rendered on request into samples (kLoopbackRate,
    /// stereo 16-bit, two values a frame); silence until a first context fixes the format.
    /// False for any other device.
    bool render(std::int16_t* samples, int frames);

    /// The device as OpenAL knows it (host-internal); null once exit has stopped the output. Read
    /// under the device lock, since exit clears it on its own thread.
    void* handle() const;
    /// True when sound goes to the host's silent output.
    bool isSilentOutput() const { return _silent; }
    /// True when the host mixes the device itself; its contexts then name the loopback format.
    bool isLoopback() const { return _silent || _renderedOnRequest; }
    const std::string& name() const { return _name; }
    /// Held while the silent output renders; contexts are made and destroyed under it, since
    /// that reshapes the device's mixing state.
    static std::mutex& outputMutex();
    /// Called once the device has a context, which fixes its format: starts the silent output,
    /// and lets an output rendered on request mix.
    void startSilentOutput();

private:
    friend void stopOutputAtExit();  // an exit handler
    AudioDevice() = default;
    ~AudioDevice();

    void* _handle = nullptr;
    bool _silent = false;
    bool _renderedOnRequest = false;
    std::atomic<bool> _formatFixed{false};
    std::string _name;
    int _references = 0;
    struct Renderer;
    Renderer* _renderer = nullptr;
};

}  // namespace host
