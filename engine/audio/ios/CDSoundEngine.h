#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/OpenAL.h"

namespace host {
class OperationQueue;
}  // namespace host

namespace audio {

class CDBufferLoadRequest;
class CDSoundSource;

/// One OpenAL source as the engine hands it out.
struct _sourceInfo {
    bool usable = false;
    host::al::Uint sourceId = 0;
    /// The OpenAL buffer attached by the last play, 0 for none.
    host::al::Uint attachedBufferId = 0;
};

/// One loaded (or failed, or empty) sound buffer.
struct _bufferInfo {
    host::al::Uint bufferId = 0;
    int bufferState = CD_BS_EMPTY;
    /// Always null: the data lives in OpenAL.
    void* bufferData = nullptr;
    host::al::Enum format = 0;
    int sizeInBytes = 0;
    int frequencyInHertz = 0;
};

/// Sources that plays of one group take in turn.
struct _sourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    /// Set by setSourceGroupEnabled(group, true): the group's plays are refused.
    bool enabled = false;
    bool nonInterruptible = false;
    /// Per source of the group: its index shifted left by 1, bit 0 set while locked.
    std::vector<int> sourceStatuses;
};

/// Plays short sounds through OpenAL: owns the device and a context on it, a table of sound
/// buffers (one per loaded file) and up to 32 sources, hands sources to plays by source groups
/// (each group taking its sources in turn) and keeps a master gain with mute and enable
/// switches.
///
/// Threads:
/// - The engine's reference count is the main thread's: it is retained, released and
///   autoreleased there only, so it goes there. createOwned may run on any thread, whose caller
///   hands the engine over to the main thread before the main thread uses it.
/// - Plays, sources, source groups, the gains and the mute and enable switches are the main
///   thread's. Plays use whatever context it has current (none during an interruption, when a
///   play is refused and kCDN_BadAlContext posted).
/// - Buffer loads may come from any thread, the engine's loader thread among them: the buffer
///   table and what each source has attached change only under the buffer lock, and every call
///   into OpenAL on the engine's context is made under it as well, the audio manager's switch of
///   the current context included (OpenAL keeps one error state per context, shared by all
///   threads, and an error read after a call must be that call's). The loader thread's loads
///   always reach the engine's own context, whatever context the main thread has current; a load
///   on any other thread uses that thread's current context.
/// - Any thread may ask for asynchronous loads and wait for them. The loader thread touches no
///   reference count, and exit waits for every engine's loads before the shared output stops;
///   loads asked for after that wait either end before the stop or are refused, as for an engine
///   that goes, so that no loader thread is inside OpenAL while the process takes it down.
/// - Every call into OpenAL, on any thread, is a use of the shared output (see
///   host::AudioDevice::OutputUse) made under the buffer lock. From the moment exit begins
///   stopping the output, a call is refused before it reaches OpenAL and the engine, told so, says
///   it in one log line and from then on answers as one without a device does (plays CD_MUTE,
///   loads false); a call under way when the stop begins ends before OpenAL is taken down.
/// - An observer of a load's end runs on the loader thread, which the engine's going, the audio
///   manager's end and the process's exit all wait for: it must not wait for the main thread (by
///   posting to the main run loop and waiting for the answer, say), since the main thread may be
///   the one waiting for it, and then neither ever goes on.
/// - The audio manager may close the engine's output from any thread (see CDAudioManager::end):
///   every sound stops, the loads asked for run and the loader thread ends, the context and the
///   device go, and from then on the engine answers as one without a device does, while the main
///   thread may still be using it.
class CDSoundEngine : public engine::Ref, public CDAudioInterruptProtocol {
public:
    /// A new engine, autoreleased (so on the main thread only). When OpenAL cannot be set up the
    /// engine still comes back, not functioning: every play is refused and every load fails.
    static CDSoundEngine* create();
    /// The same engine held by the caller alone, in no autorelease pool: for an owner made on any
    /// thread (the pool is the main thread's). Null when it cannot be made.
    static engine::RefPtr<CDSoundEngine> createOwned();
    /// Closes the output (see _closeOutput): loads asked for before the engine began to go run
    /// first; those asked for once it has begun are refused (see loadBuffersAsynchronously).
    ~CDSoundEngine() override;

    /// The mixer rate engines made later ask for (nothing in the program sets one).
    static void setMixerSampleRate(float sampleRate);

    /// The source name playing the buffer, CD_MUTE when nothing may play, CD_NO_SOURCE when no
    /// source could be used.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                           bool loop);

    /// Decodes the file (a full path, or one relative to the bundle) into the buffer id. A
    /// failure is logged in one line naming the file.
    bool loadBuffer(int soundId, const std::string& filePath);
    /// Puts decoded data into the buffer id, growing the table for a new id.
    bool loadBufferFromData(int soundId, void* soundData, host::al::Enum format, int size,
                            int freq);
    /// Frees the buffer's data, stopping and detaching every source that plays it; the id stays
    /// usable.
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    /// A refusal value (CD_MUTE, CD_NO_SOURCE) in place of a source is passed over.
    void stopSound(unsigned int sourceId);
    void pauseSound(unsigned int sourceId);
    void resumeSound(unsigned int sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    void stopSourceGroup(int sourceGroupId);
    /// Replaces the groups by groups of the given sizes, sources handed out in order. Refused,
    /// with the groups unchanged, when a size is negative or the sizes add up to more sources
    /// than there are.
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    /// The same from values (a value that is not a number counts 0).
    bool defineSourceGroups(const engine::ValueVector& sourceGroupDefinitions);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    /// true silences the group (its plays are refused) and stops its sources; false lifts that.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    /// A source of the group held for the caller alone, playing the buffer; null when none.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    /// Loads each request's file into its buffer id on a background thread, one after another,
    /// in the engine's own context (so a load asked for during or across an interruption is
    /// playable once it ends); progress runs from 0 to 1 and "kCDN_AsynchLoadComplete" is posted
    /// at the end (on that thread). Every call's loads run on the same thread, in the order asked
    /// for, so the engine keeps one thread for them however many calls are made, until its output
    /// closes. The output closes (as the engine goes, or as its audio manager ends) only once
    /// every load asked for before has run; asked for from then on (by an observer of a load's
    /// end, say), the loads are refused with one log line, and their end is posted at once, on
    /// the asking thread, with nothing loaded, so that none ever runs on an engine that has gone.
    /// Loads that would run once exit has begun stopping the sound output are refused the same way,
    /// on the loader thread. Any thread may ask; see the class's notes on what an observer of the
    /// end must not do.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);
    /// Returns once every load asked for so far has run; on the loader thread (in an observer of
    /// a load's end) it runs those still waiting there first. Any thread may wait.
    void waitForAsynchronousLoads();
    /// The same for every engine that has a loader thread: exit does it before the shared output
    /// stops.
    static void waitForEveryLoad();

    /// Null once the output is closed (exit's stop of the shared output closes it too), or
    /// without one.
    host::al::Context* openALContext() const;
    /// Makes the engine's context the process-wide current one (true) or none (false) and clears
    /// OpenAL's error, under the buffer lock, so that the switch never falls between a load's
    /// call and its error read.
    void setContextCurrent(bool current);
    int lastErrorCode() const { return lastErrorCode_.load(); }
    /// False without an output, once it is closed, and from the moment exit begins stopping the
    /// shared output.
    bool functioning() const;
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    bool getGainWorks() const { return getGainWorks_.load(); }
    int sourceTotal() const { return sourceTotal_; }
    unsigned int sourceGroupTotal() const { return _sourceGroupTotal; }
    int bufferTotal() const {
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        return bufferTotal_;
    }

private:
    friend class CDSoundSource;
    friend class CDAudioManager;

    CDSoundEngine() = default;
    bool init();

    /// Held across each use of the engine's OpenAL state (the context, its sources and buffers,
    /// and OpenAL's error state, which all threads share): the buffer lock, then a use of the
    /// shared output, which exit's stop waits for. open() says whether OpenAL may be called: the
    /// engine functions and the use is granted. The first use refused, once exit has begun
    /// stopping the output, tells the engine so, in one log line: it functions no more.
    class OutputLock {
    public:
        explicit OutputLock(const CDSoundEngine& soundEngine);
        bool open() const { return _open; }

    private:
        std::unique_lock<std::recursive_mutex> _lock;
        host::AudioDevice::OutputUse _use;
        bool _open;
    };

    /// On any thread: refuses loads from now on, runs those asked for and lets the loader thread
    /// go, then stops every sound and lets go of the context and the device; OpenAL is left alone
    /// once exit has begun stopping the output. The engine then answers as one without a device
    /// does: nothing stays loaded, plays and loads are refused.
    void _closeOutput();
    /// The queue the loads run on, null before the first; held, it may be waited on after the
    /// engine has gone.
    std::shared_ptr<host::OperationQueue> _currentLoadQueue();

    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    void _testGetGain();
    bool _setUpSourceGroups(const int* definitions, int total);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    bool _resizeBuffers(int increment);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _sourceGroupStop(int sourceGroupId);
    /// filePath names the file the data came from in the log line of a failure; empty for none.
    bool _loadBufferFromData(int soundId, void* soundData, host::al::Enum format, int size,
                             int freq, const std::string& filePath);

    _sourceInfo _sources[CD_SOURCE_LIMIT];
    int sourceTotal_ = 0;
    std::vector<_bufferInfo> _buffers;
    int bufferTotal_ = 0;
    std::vector<_sourceGroup> _sourceGroups;
    unsigned int _sourceGroupTotal = 0;
    host::AudioDevice* _device = nullptr;
    host::al::Context* context = nullptr;
    /// Guards _buffers, bufferTotal_, the sources' attached buffers, the context and OpenAL's
    /// error state: held (by an OutputLock) across each call into OpenAL on the engine's context,
    /// with the error read that follows it. Recursive: a load unloads the buffer's old data, and
    /// the look-ups call one another.
    mutable std::recursive_mutex _mutexBufferLoad;
    /// Guards the two below.
    std::mutex _asynchLoadLock;
    /// Runs the asynchronous loads; made by the first, and shared with exit, which waits for it.
    std::shared_ptr<host::OperationQueue> _loadQueue;
    /// Set as the output closes: loads asked for from then on are refused.
    bool _outputClosed = false;
    float _preMuteGain = 1.0f;
    bool mute_ = false;
    bool enabled_ = true;
    /// Mutable: the first refused use of the output, in any call, clears it.
    mutable std::atomic<bool> functioning_{false};
    std::atomic<int> lastErrorCode_{0};
    std::atomic<float> asynchLoadProgress_{0.0f};
    std::atomic<bool> getGainWorks_{false};
};

}  // namespace audio
