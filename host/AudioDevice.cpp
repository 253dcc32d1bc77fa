#include "host/AudioDevice.h"

// The extension functions are called directly, not looked up.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "host/PlatformLog.h"

namespace host {

namespace {

std::mutex gDeviceMutex;
AudioDevice* gDevice = nullptr;
std::atomic<bool> gUnavailable{false};

constexpr int kSilentRate = 44100;
constexpr int kSilentFrames = 441;  // 10 ms a turn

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
                next += std::chrono::microseconds(1000000LL * kSilentFrames / kSilentRate);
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
    if (gUnavailable.load()) {
        return nullptr;
    }
    if (!gDevice) {
        ALCdevice* handle = alcOpenDevice(nullptr);
        bool silent = false;
        if (!handle) {
            handle = alcLoopbackOpenDeviceSOFT(nullptr);
            silent = handle != nullptr;
            if (silent && !alcIsRenderFormatSupportedSOFT(handle, kSilentRate, ALC_STEREO_SOFT,
                                                          ALC_SHORT_SOFT)) {
                alcCloseDevice(handle);
                handle = nullptr;
            }
            if (!handle) {
                platformLog("Audio: no output device opens; sound is off");
                return nullptr;
            }
            platformLog("Audio: no output device opens; sound goes to a silent output");
        }
        // A device kept to the end of the process stops mixing before the process's own exit
        // work and OpenAL's teardown run.
        static const bool registered = std::atexit(stopOutputAtExit) == 0;
        (void)registered;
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
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    if (--_references > 0) {
        return;
    }
    if (gDevice == this) {
        gDevice = nullptr;
    }
    delete this;
}

void AudioDevice::startSilentOutput() {
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    if (_silent && !_renderer) {
        _renderer = new Renderer(static_cast<ALCdevice*>(_handle));
    }
}

void stopOutputAtExit() {
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    if (!gDevice) {
        return;
    }
    if (gDevice->_renderer) {
        delete gDevice->_renderer;
        gDevice->_renderer = nullptr;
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
