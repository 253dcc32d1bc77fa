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

std::mutex gDeviceMutex;
AudioDevice* gDevice = nullptr;
AudioDevice* gRenderedOnRequest = nullptr;
std::atomic<bool> gUnavailable{false};
/// Set under gDeviceMutex once exit begins stopping the output; gOutputUsers counts the work
/// under way in withOutput, which the stop waits for.
bool gOutputStopped = false;
int gOutputUsers = 0;

/// Signalled when the last work under way ends. Never destroyed: exit waits on it.
std::condition_variable& outputIdle() {
    static auto* idle = new std::condition_variable();
    return *idle;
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
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    if (gUnavailable.load() || gOutputStopped) {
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
    {
        std::lock_guard<std::mutex> lock(gDeviceMutex);
        if (--_references > 0) {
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
    std::lock_guard<std::mutex> lock(gDeviceMutex);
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
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    _formatFixed.store(true);
    if (_silent && !_renderer) {
        _renderer = new Renderer(static_cast<ALCdevice*>(_handle));
    }
}

bool AudioDevice::withOutput(const std::function<void()>& work) {
    {
        std::lock_guard<std::mutex> lock(gDeviceMutex);
        if (gOutputStopped) {
            return false;
        }
        ++gOutputUsers;
    }
    const struct Done {
        ~Done() {
            {
                std::lock_guard<std::mutex> lock(gDeviceMutex);
                --gOutputUsers;
            }
            outputIdle().notify_all();
        }
    } done;
    work();
    return true;
}

void* AudioDevice::handle() const {
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    return _handle;
}

void stopOutputAtExit() {
    AudioDevice::Renderer* renderer;
    {
        std::unique_lock<std::mutex> lock(gDeviceMutex);
        // Work that uses the output finishes first, and none begins from now on.
        gOutputStopped = true;
        outputIdle().wait(lock, [] { return gOutputUsers == 0; });
        if (!gDevice) {
            return;
        }
        renderer = std::exchange(gDevice->_renderer, nullptr);
    }
    // Its thread is joined with the lock let go.
    delete renderer;
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    if (!gDevice) {
        return;
    }
    ALCdevice* handle = static_cast<ALCdevice*>(gDevice->_handle);
    if (!gDevice->_silent && alcIsExtensionPresent(handle, "ALC_SOFT_pause_device")) {
        auto pause =
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(handle, "alcDevicePauseSOFT"));
        if (pause) {
            pause(handle);
        }
    }
    // Its mixing stopped, the device is closed with the contexts still on it, so that OpenAL's
    // own teardown finds none left open; the device object stays for any late close.
    alcCloseDevice(handle);
    gDevice->_handle = nullptr;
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
