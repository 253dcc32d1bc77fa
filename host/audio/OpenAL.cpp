/*
 * Gives each engine-named al call by forwarding to the matching OpenAL call, so that only this
 * file includes OpenAL's headers. The context type is never defined: a Context* is an ALCcontext*
 * converted in both directions without change. Contexts are created and destroyed under the
 * device's output mutex, and a device starts its silent output only once a context on it exists.
 * ThreadContext saves the thread's own context before setting a new one, so nested guards restore
 * contexts in reverse order.
 */
#include "host/audio/OpenAL.h"

// The extension functions are called directly, not looked up.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>

#include "host/audio/AudioDevice.h"

namespace host {
namespace al {

// The header writes these values out so that it needs no OpenAL header; each check fails the build
// if one of them differs from OpenAL's.
static_assert(kNoError == AL_NO_ERROR && kInvalidName == AL_INVALID_NAME &&
              kInvalidOperation == AL_INVALID_OPERATION);
static_assert(kFormatMono8 == AL_FORMAT_MONO8 && kFormatMono16 == AL_FORMAT_MONO16 &&
              kFormatStereo8 == AL_FORMAT_STEREO8 && kFormatStereo16 == AL_FORMAT_STEREO16);
static_assert(kPitch == AL_PITCH && kPosition == AL_POSITION && kLooping == AL_LOOPING &&
              kBuffer == AL_BUFFER && kGain == AL_GAIN && kSourceState == AL_SOURCE_STATE);
static_assert(kInitial == AL_INITIAL && kPlaying == AL_PLAYING && kPaused == AL_PAUSED &&
              kStopped == AL_STOPPED);
static_assert(kBuffersQueued == AL_BUFFERS_QUEUED && kBuffersProcessed == AL_BUFFERS_PROCESSED &&
              kSampleOffset == AL_SAMPLE_OFFSET);

namespace {

// Every Context* handed out is an ALCcontext*, so the cast back only changes the type.
ALCcontext* native(Context* context) {
    return reinterpret_cast<ALCcontext*>(context);
}

}  // namespace

Enum getError() {
    return alGetError();
}

void genSources(int count, Uint* sources) {
    alGenSources(count, sources);
}

void deleteSources(int count, const Uint* sources) {
    alDeleteSources(count, sources);
}

void genBuffers(int count, Uint* buffers) {
    alGenBuffers(count, buffers);
}

void deleteBuffers(int count, const Uint* buffers) {
    alDeleteBuffers(count, buffers);
}

void bufferData(Uint buffer, Enum format, const void* data, int size, int frequency) {
    alBufferData(buffer, format, data, size, frequency);
}

void sourcei(Uint source, Enum parameter, Int value) {
    alSourcei(source, parameter, value);
}

void sourcef(Uint source, Enum parameter, float value) {
    alSourcef(source, parameter, value);
}

void source3f(Uint source, Enum parameter, float x, float y, float z) {
    alSource3f(source, parameter, x, y, z);
}

void getSourcei(Uint source, Enum parameter, Int* value) {
    alGetSourcei(source, parameter, value);
}

void getSourcef(Uint source, Enum parameter, float* value) {
    alGetSourcef(source, parameter, value);
}

void getSource3f(Uint source, Enum parameter, float* x, float* y, float* z) {
    alGetSource3f(source, parameter, x, y, z);
}

void sourcePlay(Uint source) {
    alSourcePlay(source);
}

void sourceStop(Uint source) {
    alSourceStop(source);
}

void sourcePause(Uint source) {
    alSourcePause(source);
}

void sourceRewind(Uint source) {
    alSourceRewind(source);
}

void sourceQueueBuffers(Uint source, int count, const Uint* buffers) {
    alSourceQueueBuffers(source, count, buffers);
}

void sourceUnqueueBuffers(Uint source, int count, Uint* buffers) {
    alSourceUnqueueBuffers(source, count, buffers);
}

void listenerf(Enum parameter, float value) {
    alListenerf(parameter, value);
}

void getListenerf(Enum parameter, float* value) {
    alGetListenerf(parameter, value);
}

Context* createContext(AudioDevice* device) {
    // Either a null device or a device with no native handle gives null without calling OpenAL.
    if (!device || !device->handle()) {
        return nullptr;
    }
    auto* handle = static_cast<ALCdevice*>(device->handle());
    // A device the host mixes itself renders a fixed format, which its contexts must name.
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,
                                         ALC_FREQUENCY,
                                         AudioDevice::kLoopbackRate,
                                         0};
    ALCcontext* context;
    {
        // Creation takes the same lock as destroyContext, so it does not overlap with other work
        // done while the device's output mutex is held.
        std::lock_guard<std::mutex> lock(AudioDevice::outputMutex());
        // A loopback device gets the fixed stereo, 16-bit, kLoopbackRate attribute list. Any other
        // device gets a null list, which leaves the format to OpenAL.
        context = alcCreateContext(handle, device->isLoopback() ? loopbackAttributes : nullptr);
    }
    // A failed creation starts no silent output.
    if (context) {
        device->startSilentOutput();
    }
    return reinterpret_cast<Context*>(context);
}

void destroyContext(Context* context) {
    // A null context is ignored.
    if (context) {
        std::lock_guard<std::mutex> lock(AudioDevice::outputMutex());
        alcDestroyContext(native(context));
    }
}

bool makeContextCurrent(Context* context) {
    // A null context passes null to OpenAL, which leaves no context current process-wide.
    return alcMakeContextCurrent(native(context)) == ALC_TRUE;
}

Context* getCurrentContext() {
    return reinterpret_cast<Context*>(alcGetCurrentContext());
}

// The previous own context is read before the new one is set, so the destructor can put it back. A
// null previous value means the thread again follows the process-wide context.
ThreadContext::ThreadContext(Context* context)
    : _previous(reinterpret_cast<Context*>(alcGetThreadContext())) {
    alcSetThreadContext(native(context));
}

ThreadContext::~ThreadContext() {
    alcSetThreadContext(native(_previous));
}

void* getProcAddress(const char* name) {
    // A null name returns null without calling OpenAL. The null device asks for functions offered
    // without a device.
    return name ? alcGetProcAddress(nullptr, name) : nullptr;
}

}  // namespace al
}  // namespace host
