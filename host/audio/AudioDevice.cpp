#include "host/audio/AudioDevice.h"

// The extension functions are called directly, not looked up.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

/// Guards the devices and the stop. Never destroyed: exit's stop takes it on the exiting thread
/// while other threads open and close the device.
std::mutex& deviceMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

AudioDevice* gDevice = nullptr;
AudioDevice* gRenderedOnRequest = nullptr;
std::atomic<bool> gUnavailable{false};
/// Set (under the device mutex) once exit begins stopping the output. gOutputUses counts the output
/// uses under way, which the stop waits for, and tOutputUses the part of them the calling thread
/// holds. A use counts itself before it reads the flag and the stop sets the flag before it reads
/// the count, both sequentially consistent: either the use sees the stop and steps back, or the
/// stop sees the use and waits for it.
std::atomic<bool> gOutputStopped{false};
std::atomic<int> gOutputUses{0};
thread_local int tOutputUses = 0;

/// Signalled when a use ends once the stop has begun. Never destroyed: exit waits on it.
std::condition_variable& outputIdle() {
    static auto* idle = new std::condition_variable();
    return *idle;
}

/// What exit's stop runs to end the threads that use the output on their own; guarded by
/// the device mutex. Never destroyed: exit reads it.
std::vector<void (*)()>& stopWork() {
    static auto* work = new std::vector<void (*)()>();
    return *work;
}

/// Ends one use counted in gOutputUses, waking the stop once it waits.
void endOutputUse() {
    gOutputUses.fetch_sub(1);
    if (gOutputStopped.load()) {
        // Taken and let go so that the wake-up cannot fall between the stop's test and its wait.
        { std::lock_guard<std::mutex> lock(deviceMutex()); }
        outputIdle().notify_all();
    }
}

constexpr int kSilentFrames = 441;  // 10 ms a turn

/// A device the host mixes itself, in the loopback format; null when none can be made.
ALCdevice* openLoopbackDevice() {
    ALCdevice* handle = alcLoopbackOpenDeviceSOFT(nullptr);
    if (handle && !alcIsRenderFormatSupportedSOFT(handle, AudioDevice::kLoopbackRate,
                                                  ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        alcCloseDevice(handle);
        handle = nullptr;
    }
    return handle;
}

}  // namespace

void stopOutputAtExit();

/// Pulls the silent output's samples at the rate a sound card would, so sources advance.
struct AudioDevice::Renderer {
    std::atomic<bool> running{true};
    std::thread thread;

    explicit Renderer(ALCdevice* device) {
        thread = std::thread([this, device] {
            std::vector<short> scratch(kSilentFrames * 2);
            auto next = std::chrono::steady_clock::now();
            while (running.load()) {
                {
                    std::lock_guard<std::mutex> lock(outputMutex());
                    alcRenderSamplesSOFT(device, scratch.data(), kSilentFrames);
                }
                next += std::chrono::microseconds(1000000LL * kSilentFrames / kLoopbackRate);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~Renderer() {
        running.store(false);
        thread.join();
    }
};

std::mutex& AudioDevice::outputMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

AudioDevice* AudioDevice::open() {
    std::lock_guard<std::mutex> lock(deviceMutex());
    if (gUnavailable.load() || gOutputStopped.load()) {
        return nullptr;
    }
    if (gRenderedOnRequest) {
        ++gRenderedOnRequest->_references;
        return gRenderedOnRequest;
    }
    if (!gDevice) {
        ALCdevice* handle = alcOpenDevice(nullptr);
        bool silent = false;
        if (!handle) {
            handle = openLoopbackDevice();
            silent = handle != nullptr;
            if (!handle) {
                platformLog("Audio: no output device opens; sound is off");
                return nullptr;
            }
            platformLog("Audio: no output device opens; sound goes to a silent output");
        }
        registerExitWork();
        gDevice = new AudioDevice();
        gDevice->_handle = handle;
        gDevice->_silent = silent;
        const ALCchar* name = alcGetString(handle, ALC_DEVICE_SPECIFIER);
        gDevice->_name = name ? name : "";
    }
    ++gDevice->_references;
    return gDevice;
}

void AudioDevice::close() {
    // Closing the device calls OpenAL: once exit has begun stopping the output, the device is left
    // to the stop, which closes it with whatever is still on it.
    const OutputUse use;
    {
        std::lock_guard<std::mutex> lock(deviceMutex());
        if (--_references > 0 || !use) {
            return;
        }
        if (gDevice == this) {
            gDevice = nullptr;
        }
        if (gRenderedOnRequest == this) {
            gRenderedOnRequest = nullptr;
        }
    }
    // Deleted with the lock let go: the silent output's thread is joined on the way.
    delete this;
}

AudioDevice* AudioDevice::openRenderedOnRequest() {
    std::lock_guard<std::mutex> lock(deviceMutex());
    if (gRenderedOnRequest) {
        return nullptr;
    }
    ALCdevice* handle = openLoopbackDevice();
    if (!handle) {
        platformLog("Audio: no output rendered on request can be made");
        return nullptr;
    }
    gRenderedOnRequest = new AudioDevice();
    gRenderedOnRequest->_handle = handle;
    gRenderedOnRequest->_renderedOnRequest = true;
    gRenderedOnRequest->_name = "rendered on request";
    gRenderedOnRequest->_references = 1;
    return gRenderedOnRequest;
}

bool AudioDevice::render(std::int16_t* samples, int frames) {
    if (!_renderedOnRequest) {
        return false;
    }
    if (!_formatFixed.load()) {
        std::fill(samples, samples + 2 * frames, std::int16_t{0});
        return true;
    }
    std::lock_guard<std::mutex> lock(outputMutex());
    alcRenderSamplesSOFT(static_cast<ALCdevice*>(_handle), samples, frames);
    return true;
}

void AudioDevice::startSilentOutput() {
    std::lock_guard<std::mutex> lock(deviceMutex());
    _formatFixed.store(true);
    if (_silent && !_renderer) {
        _renderer = new Renderer(static_cast<ALCdevice*>(_handle));
    }
}

AudioDevice::OutputUse::OutputUse() {
    gOutputUses.fetch_add(1);
    _granted = !gOutputStopped.load();
    if (!_granted) {
        endOutputUse();
        return;
    }
    ++tOutputUses;
}

AudioDevice::OutputUse::~OutputUse() {
    if (_granted) {
        --tOutputUses;
        endOutputUse();
    }
}

bool AudioDevice::withOutput(const std::function<void()>& work) {
    const OutputUse use;
    if (use) {
        work();
    }
    return static_cast<bool>(use);
}

bool AudioDevice::outputStopped() {
    return gOutputStopped.load();
}

void AudioDevice::addStopWork(void (*work)()) {
    std::lock_guard<std::mutex> lock(deviceMutex());
    stopWork().push_back(work);
}

void* AudioDevice::handle() const {
    std::lock_guard<std::mutex> lock(deviceMutex());
    return _handle;
}

void stopOutputAtExit() {
    std::vector<void (*)()> work;
    {
        std::unique_lock<std::mutex> lock(deviceMutex());
        // Other threads' uses of the output finish first, and none is granted from now on. Uses of
        // this thread, which called exit from inside them, are not waited for: they are suspended
        // in the call to exit, between two of their calls into OpenAL, and exit never returns to
        // them.
        gOutputStopped.store(true);
        outputIdle().wait(lock, [] { return gOutputUses.load() == tOutputUses; });
        work = stopWork();
    }
    // The threads that use the output on their own end before the device closes, joined with the
    // lock let go.
    for (void (*end)() : work) {
        end();
    }
    AudioDevice::Renderer* renderer = nullptr;
    {
        std::lock_guard<std::mutex> lock(deviceMutex());
        if (gDevice) {
            renderer = std::exchange(gDevice->_renderer, nullptr);
        }
    }
    // Its thread is joined with the lock let go.
    delete renderer;
    std::lock_guard<std::mutex> lock(deviceMutex());
    for (AudioDevice* device : {gDevice, gRenderedOnRequest}) {
        if (!device) {
            continue;
        }
        ALCdevice* handle = static_cast<ALCdevice*>(device->_handle);
        if (!device->isLoopback() && alcIsExtensionPresent(handle, "ALC_SOFT_pause_device")) {
            auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
                alcGetProcAddress(handle, "alcDevicePauseSOFT"));
            if (pause) {
                pause(handle);
            }
        }
        // Its mixing stopped, the device is closed with the contexts still on it, so that
        // OpenAL's own teardown finds none left open; the device object stays for any late close.
        alcCloseDevice(handle);
        device->_handle = nullptr;
    }
}

void AudioDevice::registerExitWork() {
    // A device kept to the end of the process stops mixing before the process's own exit work
    // and OpenAL's teardown run.
    static const bool registered = std::atexit(stopOutputAtExit) == 0;
    (void)registered;
}

void AudioDevice::setUnavailable(bool unavailable) {
    gUnavailable.store(unavailable);
}

AudioDevice::~AudioDevice() {
    delete _renderer;
    if (_handle) {
        alcCloseDevice(static_cast<ALCdevice*>(_handle));
    }
}

}  // namespace host
