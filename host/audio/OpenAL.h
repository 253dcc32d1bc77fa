#pragma once

namespace host {

class AudioDevice;

/// The OpenAL calls the engine makes, under the engine's own names so that nothing outside the
/// host includes OpenAL's headers. Each forwards to the same OpenAL call; the values are
/// OpenAL's.
namespace al {

using Uint = unsigned int;
using Int = int;
using Enum = int;

/// An OpenAL context, opaque outside the host.
struct Context;

inline constexpr Enum kNoError = 0;
inline constexpr Enum kInvalidName = 0xA001;
inline constexpr Enum kInvalidOperation = 0xA004;

inline constexpr Enum kFormatMono8 = 0x1100;
inline constexpr Enum kFormatMono16 = 0x1101;
inline constexpr Enum kFormatStereo8 = 0x1102;
inline constexpr Enum kFormatStereo16 = 0x1103;

inline constexpr Enum kPitch = 0x1003;
inline constexpr Enum kPosition = 0x1004;
inline constexpr Enum kLooping = 0x1007;
inline constexpr Enum kBuffer = 0x1009;
inline constexpr Enum kGain = 0x100A;
inline constexpr Enum kSourceState = 0x1010;
inline constexpr Enum kInitial = 0x1011;
inline constexpr Enum kPlaying = 0x1012;
inline constexpr Enum kPaused = 0x1013;
inline constexpr Enum kStopped = 0x1014;
inline constexpr Enum kBuffersQueued = 0x1015;
inline constexpr Enum kBuffersProcessed = 0x1016;
inline constexpr Enum kSampleOffset = 0x1025;

Enum getError();

void genSources(int count, Uint* sources);
void deleteSources(int count, const Uint* sources);
void genBuffers(int count, Uint* buffers);
void deleteBuffers(int count, const Uint* buffers);
void bufferData(Uint buffer, Enum format, const void* data, int size, int frequency);

void sourcei(Uint source, Enum parameter, Int value);
void sourcef(Uint source, Enum parameter, float value);
void source3f(Uint source, Enum parameter, float x, float y, float z);
void getSourcei(Uint source, Enum parameter, Int* value);
void getSourcef(Uint source, Enum parameter, float* value);
void getSource3f(Uint source, Enum parameter, float* x, float* y, float* z);
void sourcePlay(Uint source);
void sourceStop(Uint source);
void sourcePause(Uint source);
void sourceRewind(Uint source);
void sourceQueueBuffers(Uint source, int count, const Uint* buffers);
void sourceUnqueueBuffers(Uint source, int count, Uint* buffers);

void listenerf(Enum parameter, float value);
void getListenerf(Enum parameter, float* value);

/// A new context on the device; null when none can be made.
Context* createContext(AudioDevice* device);
/// Once destroyed, the context is current neither process-wide nor on the calling thread.
void destroyContext(Context* context);
/// The process-wide current context (null for none); true on success.
bool makeContextCurrent(Context* context);
/// The context current on the calling thread: its own, else the process-wide one.
Context* getCurrentContext();

/// Makes the context the calling thread's own while the guard lives, so that the thread's calls
/// reach that context whatever context the process has current (another one, or none); the
/// thread's own context from before (null: none, the thread then follows the process-wide one)
/// comes back when the guard goes.
class ThreadContext {
public:
    explicit ThreadContext(Context* context);
    ~ThreadContext();

    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

private:
    Context* _previous;
};

/// An optional ALC function by name, looked up without a device; null when not offered.
void* getProcAddress(const char* name);

}  // namespace al
}  // namespace host
