/*
 * Drives OpenAL sound effects: it opens a device and context, makes a fixed set of sources and a
 * growing array of buffers, and plays a loaded buffer on a source picked round-robin from a source
 * group. Every call that touches OpenAL first takes an OutputLock, which holds the recursive
 * buffer-load mutex and reports whether the output is open, so loads, plays and closing never
 * overlap. Asynchronous loads run on one operation queue per engine, made on first use and listed
 * process-wide so that exit and waitForEveryLoad can wait for them. The destructor waits for those
 * loads, deletes sources, buffers and context, then closes the device.
 */
#include "engine/audio/ios/CDSoundEngine.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/audio/ios/CDAsynchBufferLoader.h"
#include "engine/audio/ios/CDOpenALSupport.h"
#include "engine/audio/ios/CDSoundSource.h"
#include "engine/audio/ios/CDUtilities.h"
#include "engine/core/Log.h"
#include "host/app/NotificationCenter.h"
#include "host/app/OperationQueue.h"
#include "host/audio/AudioDevice.h"

namespace audio {

namespace al = host::al;

namespace {

/// The mixer rate set for the engines made from then on. Never destroyed: an engine may be made on
/// one thread while another exits.
struct MixerRate {
    std::mutex mutex;
    // Tells a chosen rate apart from the default, so that _initOpenAL only overrides the default
    // once setMixerSampleRate has run.
    bool set = false;
    float rate = CD_SAMPLE_RATE_DEFAULT;
};

MixerRate& mixerRate() {
    static auto* rate = new MixerRate();
    return *rate;
}

/// The loader queues of the engines that have one, for exit to wait for. Never destroyed: an
/// engine may go, and a loader thread run, while the process exits.
struct LoaderQueues {
    std::mutex mutex;
    std::vector<std::shared_ptr<host::OperationQueue>> queues;
};

LoaderQueues& loaderQueues() {
    static auto* queues = new LoaderQueues();
    return *queues;
}

void waitForEveryLoadAtExit() {
    CDSoundEngine::waitForEveryLoad();
}

void keepForExit(const std::shared_ptr<host::OperationQueue>& queue) {
    // A load reaches its engine's context on the shared output, which exit stops: the output's
    // exit work is registered before this wait, so that it runs after it.
    host::AudioDevice::registerExitWork();
    // The function-local static makes the atexit registration happen once per process, however
    // many engines get a queue.
    static const bool registered = std::atexit(waitForEveryLoadAtExit) == 0;
    (void)registered;
    std::lock_guard<std::mutex> lock(loaderQueues().mutex);
    loaderQueues().queues.push_back(queue);
}

void forgetForExit(const std::shared_ptr<host::OperationQueue>& queue) {
    std::lock_guard<std::mutex> lock(loaderQueues().mutex);
    std::vector<std::shared_ptr<host::OperationQueue>>& queues = loaderQueues().queues;
    // Erase-remove drops every copy of this queue, so a queue forgotten here is never waited for
    // at exit.
    queues.erase(std::remove(queues.begin(), queues.end(), queue), queues.end());
}

}  // namespace

CDSoundEngine* CDSoundEngine::create() {
    // createOwned already ran init, so the flag passed here is true whenever an engine exists.
    return engine::autoreleasedOrNull(createOwned().detach(), true);
}

engine::RefPtr<CDSoundEngine> CDSoundEngine::createOwned() {
    auto engine = engine::RefPtr<CDSoundEngine>::adopt(new (std::nothrow) CDSoundEngine());
    if (engine && !engine->init()) {
        engine = nullptr;
    }
    return engine;
}

void CDSoundEngine::waitForEveryLoad() {
    std::vector<std::shared_ptr<host::OperationQueue>> queues;
    {
        std::lock_guard<std::mutex> lock(loaderQueues().mutex);
        // The list is copied so the mutex is held only for the copy, not for the waits below.
        queues = loaderQueues().queues;
    }
    // Waited for with the lock let go: a load's observer may ask another engine for loads.
    for (const std::shared_ptr<host::OperationQueue>& queue : queues) {
        queue->waitUntilAllOperationsAreFinished();
    }
}

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    MixerRate& mixer = mixerRate();
    std::lock_guard<std::mutex> lock(mixer.mutex);
    mixer.set = true;
    // Only engines made after this call read the rate, in _initOpenAL.
    mixer.rate = sampleRate;
}

CDSoundEngine::OutputLock::OutputLock(const CDSoundEngine& soundEngine)
    : _lock(soundEngine._mutexBufferLoad), _open(_use && soundEngine.functioning_.load()) {
    // When the use fails, exchange clears functioning_ and returns true only for the first lock
    // that sees it, so the message is logged once per engine.
    if (!_use && soundEngine.functioning_.exchange(false)) {
        engine::logMessage("CDSoundEngine: the sound output has stopped; sound effects are off");
    }
}

bool CDSoundEngine::functioning() const {
    // Also false once the shared device reports its output stopped, even before any OutputLock has
    // cleared functioning_.
    return functioning_.load() && !host::AudioDevice::outputStopped();
}

host::al::Context* CDSoundEngine::openALContext() const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return functioning() ? context : nullptr;
}

// Always returns true: an engine without a device is still made, but with functioning_ false, so
// every OutputLock reports it closed and plays and loads are refused.
bool CDSoundEngine::init() {
    asynchLoadProgress_ = 0.0f;
    bufferTotal_ = CD_BUFFERS_START;
    _buffers.assign(static_cast<std::size_t>(bufferTotal_), _bufferInfo());
    if (_initOpenAL()) {
        const int definitions[] = {sourceTotal_};
        // The first layout is one group holding every usable source.
        _setUpSourceGroups(definitions, 1);
        functioning_ = true;
        _preMuteGain = masterGain();
        mute_ = false;
        enabled_ = true;
        // Runs after functioning_ is set, since its OutputLock would otherwise report the output
        // closed.
        _testGetGain();
    } else {
        functioning_ = false;
    }
    return true;
}

// Returns false only when no device opened; a device without a context still counts as success.
bool CDSoundEngine::_initOpenAL() {
    context = nullptr;
    float rate;
    {
        MixerRate& mixer = mixerRate();
        std::lock_guard<std::mutex> lock(mixer.mutex);
        rate = mixer.set ? mixer.rate : CD_SAMPLE_RATE_DEFAULT;
    }
    setOpenALMixerOutputRate(rate);

    {
        // Once exit has begun stopping the output, no device opens: the engine has none.
        const host::AudioDevice::OutputUse use;
        // The device is opened only while the output use holds, so no device is opened once exit
        // has started stopping the output.
        _device = use ? host::AudioDevice::open() : nullptr;
        context = _device ? al::createContext(_device) : nullptr;
        if (context) {
            al::makeContextCurrent(context);
            _generateBuffers(0, bufferTotal_ - 1);
            _generateSources();
            // Clears any error left by generating names, so the next call's error check starts
            // clean.
            al::getError();
        } else if (_device) {
            // Without a context there are no sources and no buffers: loads fail, plays are
            // refused.
            engine::logMessage("CDSoundEngine: no OpenAL context; sound effects are off");
        }
    }
    if (!_device) {
        engine::logMessage("CDSoundEngine: no audio device; sound effects are off");
        return false;
    }
    return true;
}

// Generates sources one at a time up to CD_SOURCE_LIMIT and stops at the first OpenAL error, so
// sourceTotal_ counts only the usable ones at the front of _sources.
void CDSoundEngine::_generateSources() {
    sourceTotal_ = 0;
    al::getError();
    while (sourceTotal_ < CD_SOURCE_LIMIT) {
        _sourceInfo& info = _sources[sourceTotal_];
        al::genSources(1, &info.sourceId);
        if (al::getError() != al::kNoError) {
            info.usable = false;
            break;
        }
        al::sourcei(info.sourceId, al::kBuffer, 0);
        if (al::getError() != al::kNoError) {
            info.usable = false;
            break;
        }
        info.usable = true;
        info.attachedBufferId = 0;
        ++sourceTotal_;
    }
    // Slots past the last usable source are marked unusable, including any that were never
    // generated.
    for (int i = sourceTotal_; i < CD_SOURCE_LIMIT; ++i) {
        _sources[i].usable = false;
    }
}

// The range is inclusive at both ends: init passes 0 and bufferTotal_ - 1.
void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    for (int i = startIndex; i <= endIndex; ++i) {
        _bufferInfo& info = _buffers[static_cast<std::size_t>(i)];
        al::getError();
        info.bufferId = 0;
        al::genBuffers(1, &info.bufferId);
        info.bufferData = nullptr;
        // A slot whose name could not be generated is marked failed, so validateBufferId never
        // reports it loaded.
        info.bufferState = al::getError() != al::kNoError ? CD_BS_FAILED : CD_BS_EMPTY;
    }
}

// Writes 0 and then 0.7 to the first source and reads the gain back; getGainWorks_ is true only
// when exactly 0.7 comes back.
void CDSoundEngine::_testGetGain() {
    const OutputLock output(*this);
    if (!output.open() || sourceTotal_ == 0) {
        getGainWorks_ = false;
        return;
    }
    const al::Uint source = _sources[0].sourceId;
    al::sourcef(source, al::kGain, 0.0f);
    al::sourcef(source, al::kGain, 0.7f);
    float gain = 0.0f;
    al::getSourcef(source, al::kGain, &gain);
    getGainWorks_ = gain == 0.7f;
}

// Each status holds a source index shifted left by one, with the low bit as the lock flag set by
// _lockSource. For sizes {3, 2}, group 0 gets statuses 0, 2, 4 (sources 0 to 2) and group 1 gets
// 6, 8 (sources 3 and 4). The sizes are not checked against sourceTotal_ here; defineSourceGroups
// does that.
bool CDSoundEngine::_setUpSourceGroups(const int* definitions, int total) {
    std::vector<_sourceGroup> groups(static_cast<std::size_t>(total));
    int sourceIndex = 0;
    for (int i = 0; i < total; ++i) {
        _sourceGroup& group = groups[static_cast<std::size_t>(i)];
        group.totalSources = definitions[i];
        group.sourceStatuses.resize(static_cast<std::size_t>(definitions[i]));
        for (int j = 0; j < definitions[i]; ++j) {
            group.sourceStatuses[static_cast<std::size_t>(j)] = (sourceIndex + j) << 1;
        }
        sourceIndex += definitions[i];
    }
    _sourceGroups = std::move(groups);
    _sourceGroupTotal = static_cast<unsigned int>(total);
    return true;
}

// A total of zero is accepted and leaves no groups, so every later play returns CD_NO_SOURCE.
bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    if (total < 0 || (total > 0 && !sourceGroupDefinitions)) {
        engine::logMessage("CDSoundEngine: source groups refused: no sizes");
        return false;
    }
    // Summed as long long so that many large sizes cannot overflow before being compared with
    // sourceTotal_.
    long long sum = 0;
    for (int i = 0; i < total; ++i) {
        if (sourceGroupDefinitions[i] < 0) {
            engine::logMessage("CDSoundEngine: source groups refused: group %d has size %d", i,
                               sourceGroupDefinitions[i]);
            return false;
        }
        sum += sourceGroupDefinitions[i];
    }
    if (sum > sourceTotal_) {
        engine::logMessage("CDSoundEngine: source groups refused: %lld sources asked, %d exist",
                           sum, sourceTotal_);
        return false;
    }
    // Runs only after all checks pass, so a refused layout leaves both the groups and the playing
    // sounds untouched.
    stopAllSounds();
    return _setUpSourceGroups(sourceGroupDefinitions, total);
}

bool CDSoundEngine::defineSourceGroups(const engine::ValueVector& sourceGroupDefinitions) {
    std::vector<int> sizes;
    sizes.reserve(sourceGroupDefinitions.size());
    for (const engine::Value& value : sourceGroupDefinitions) {
        const engine::Value::Type type = value.getType();
        const bool number =
            type == engine::Value::Type::BYTE || type == engine::Value::Type::INTEGER ||
            type == engine::Value::Type::FLOAT || type == engine::Value::Type::DOUBLE;
        // Values that are not numbers count as a group of size zero rather than refusing the whole
        // layout.
        sizes.push_back(number ? value.asInt() : 0);
    }
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

// Scans the group's slots round-robin from startIndex, skips locked slots and, in a
// non-interruptible group, slots whose source is playing. For three slots with startIndex 1, slot
// 1 locked and slot 2 free, it returns slot 2's source and wraps startIndex to 0. If the scan gets
// back to startIndex, every slot is taken and CD_NO_SOURCE is returned.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || static_cast<unsigned int>(sourceGroupId) >= _sourceGroupTotal) {
        return static_cast<int>(CD_NO_SOURCE);
    }
    _sourceGroup& group = _sourceGroups[static_cast<std::size_t>(sourceGroupId)];
    if (group.totalSources == 0) {
        return static_cast<int>(CD_NO_SOURCE);
    }
    // Clamps a start index left out of range by an earlier layout with a different size.
    if (group.startIndex < 0 || group.startIndex >= group.totalSources) {
        group.startIndex = 0;
    }
    group.currentIndex = group.startIndex;
    for (;;) {
        const int status = group.sourceStatuses[static_cast<std::size_t>(group.currentIndex)];
        if ((status & 1) == 0) {
            const int index = status >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                al::Int state = al::kStopped;
                al::getSourcei(_sources[index].sourceId, al::kSourceState, &state);
                take = state != al::kPlaying;
            }
            if (take) {
                group.startIndex = group.currentIndex + 1;
                if (group.startIndex >= group.totalSources) {
                    group.startIndex = 0;
                }
                return index;
            }
        }
        ++group.currentIndex;
        if (group.currentIndex >= group.totalSources) {
            group.currentIndex = 0;
        }
        if (group.currentIndex == group.startIndex) {
            if (group.startIndex >= group.totalSources) {
                group.startIndex = 0;
            }
            return static_cast<int>(CD_NO_SOURCE);
        }
    }
}

// Finds the first status anywhere that names this source and sets or clears its low bit; the index
// part is unchanged.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

unsigned int CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan,
                                      float gain, bool loop) {
    bool contextLost = false;
    {
        const OutputLock output(*this);
        // Refusals caused by the engine, the output or the sound return CD_MUTE; refusals about
        // groups or free sources return CD_NO_SOURCE.
        if (!enabled_ || !output.open() || soundId < 0 || soundId >= bufferTotal_) {
            return CD_MUTE;
        }
        if (sourceGroupId < 0 || static_cast<unsigned int>(sourceGroupId) >= _sourceGroupTotal) {
            return CD_NO_SOURCE;
        }
        const _bufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
        if (buffer.bufferState != CD_BS_LOADED ||
            _sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled) {
            return CD_MUTE;
        }
        const int index = _getSourceIndexForSourceGroup(sourceGroupId);
        if (index == static_cast<int>(CD_NO_SOURCE)) {
            return CD_NO_SOURCE;
        }
        _sourceInfo& info = _sources[index];
        const al::Uint source = info.sourceId;
        al::getError();
        al::Int state = al::kStopped;
        al::getSourcei(source, al::kSourceState, &state);
        // OpenAL refuses a buffer change on a playing source, so a source taken from a running
        // sound is stopped first.
        if (state == al::kPlaying) {
            al::sourceStop(source);
        }
        al::sourcei(source, al::kBuffer, static_cast<al::Int>(buffer.bufferId));
        al::sourcef(source, al::kPitch, pitch);
        al::sourcei(source, al::kLooping, loop ? 1 : 0);
        al::sourcef(source, al::kGain, gain);
        // Pan is the x coordinate of the source's position.
        al::source3f(source, al::kPosition, pan, 0.0f, 0.0f);
        al::getError();
        al::sourcePlay(source);
        const al::Enum error = al::getError();
        lastErrorCode_ = error;
        if (error == al::kNoError) {
            info.attachedBufferId = buffer.bufferId;
            // The OpenAL source name is the play's id, which stopSound, pauseSound and resumeSound
            // take back.
            return source;
        }
        // A play that fails with no current context is reported as a lost context after the lock
        // is let go.
        contextLost = !al::getCurrentContext();
    }
    // Posted with the lock let go: an observer may play or load in turn.
    if (contextLost) {
        host::Notification notification;
        notification.name = kCDN_BadAlContext;
        host::NotificationCenter::defaultCenter().postNotification(notification);
    }
    return CD_NO_SOURCE;
}

void CDSoundEngine::setContextCurrent(bool current) {
    const OutputLock output(*this);
    // An engine without an output leaves the process's current context (another engine's) alone.
    if (!output.open()) {
        return;
    }
    al::makeContextCurrent(current ? context : nullptr);
    al::getError();
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // An empty path means the file was not found, so no decode is tried.
    if (path.empty()) {
        engine::logMessage("CDSoundEngine: no sound file for buffer %d", soundId);
        return false;
    }
    int size = 0;
    int format = 0;
    int frequency = 0;
    // A file that cannot be decoded is logged by the decoder.
    void* data = loadOpenALAudioData(path, &size, &format, &frequency);
    const bool loaded = _loadBufferFromData(soundId, data, format, size, frequency, path);
    // The decoder's block is freed whatever the load returned; OpenAL copies the data into the
    // buffer.
    std::free(data);
    return loaded;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, host::al::Enum format,
                                       int size, int freq) {
    return _loadBufferFromData(soundId, soundData, format, size, freq, std::string());
}

bool CDSoundEngine::_loadBufferFromData(int soundId, void* soundData, host::al::Enum format,
                                        int size, int freq, const std::string& filePath) {
    const std::string what =
        filePath.empty() ? std::string("sound data") : "sound \"" + filePath + "\"";
    const OutputLock output(*this);
    if (!output.open() || soundId < 0) {
        return false;
    }
    if (soundId >= bufferTotal_) {
        // Grows in whole increments that reach soundId. If the increment were 16 and bufferTotal_
        // 32, soundId 50 gives ((50 - 32) / 16 + 1) * 16 = 32 more, for 64 buffers.
        const int increment =
            ((soundId - bufferTotal_) / CD_BUFFERS_INCREMENT + 1) * CD_BUFFERS_INCREMENT;
        if (!_resizeBuffers(increment)) {
            return false;
        }
    }
    _bufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    // Checked after growing, so a null load still extends the array and marks its slot failed.
    if (!soundData) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    // Reloading a slot goes through unloadBuffer, which stops every source playing the old data
    // first.
    if (buffer.bufferState != CD_BS_EMPTY && !unloadBuffer(soundId)) {
        engine::logMessage("CDSoundEngine: cannot load %s into buffer %d: its old data stays",
                           what.c_str(), soundId);
        return false;
    }
    al::getError();
    al::bufferData(buffer.bufferId, format, soundData, size, freq);
    const al::Enum error = al::getError();
    if (error != al::kNoError) {
        lastErrorCode_ = error;
        buffer.bufferState = CD_BS_FAILED;
        engine::logMessage("CDSoundEngine: cannot load %s into buffer %d: OpenAL error 0x%X",
                           what.c_str(), soundId, static_cast<unsigned int>(error));
        return false;
    }
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHertz = freq;
    buffer.bufferState = CD_BS_LOADED;
    return true;
}

// bufferTotal_ changes only after the resize succeeds, so a failed allocation leaves the count
// matching _buffers.
bool CDSoundEngine::_resizeBuffers(int increment) {
    const int oldTotal = bufferTotal_;
    try {
        _buffers.resize(static_cast<std::size_t>(oldTotal + increment));
    } catch (const std::bad_alloc&) {
        engine::logMessage("CDSoundEngine: no memory for %d more buffers", increment);
        return false;
    }
    bufferTotal_ = oldTotal + increment;
    // Without a context the new slots keep default-built entries and no OpenAL names.
    if (context) {
        _generateBuffers(oldTotal, bufferTotal_ - 1);
    }
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    const OutputLock output(*this);
    if (!output.open() || soundId < 0 || soundId >= bufferTotal_) {
        return false;
    }
    _bufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    // Every source with this buffer attached is stopped and detached first; OpenAL refuses to
    // delete a buffer still attached to a source.
    for (int i = 0; i < sourceTotal_; ++i) {
        _sourceInfo& info = _sources[i];
        if (info.attachedBufferId == buffer.bufferId) {
            al::sourceStop(info.sourceId);
            al::getError();
            al::sourcei(info.sourceId, al::kBuffer, 0);
            if (al::getError() == al::kNoError) {
                info.attachedBufferId = 0;
            }
        }
    }
    al::getError();
    al::deleteBuffers(1, &buffer.bufferId);
    if (al::getError() != al::kNoError) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    buffer.bufferId = 0;
    // A fresh name is generated at once so the slot can be loaded again and stays within
    // bufferTotal_.
    al::genBuffers(1, &buffer.bufferId);
    if (al::getError() != al::kNoError) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    buffer.bufferState = CD_BS_EMPTY;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) const {
    // The mutex is recursive, so callers that already hold it, such as bufferDurationInSeconds,
    // can call this.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < bufferTotal_ &&
           _buffers[static_cast<std::size_t>(soundId)].bufferState == CD_BS_LOADED;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const _bufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    // Bytes per sample frame are 1 for mono 8-bit, 2 for mono 16-bit and stereo 8-bit, and 4 for
    // stereo 16-bit. For 88200 bytes of stereo 16-bit at 44100 Hz the result is 88200 / 44100 *
    // 0.25 = 0.5 seconds. Other formats give 0.
    float factor = 0.0f;
    switch (buffer.format) {
        case al::kFormatMono8:
            factor = 1.0f;
            break;
        case al::kFormatMono16:
        case al::kFormatStereo8:
            factor = 0.5f;
            break;
        case al::kFormatStereo16:
            factor = 0.25f;
            break;
        default:
            break;
    }
    return static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz) *
           factor;
}

int CDSoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<std::size_t>(soundId)].sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<std::size_t>(soundId)].frequencyInHertz
                                     : -1;
}

float CDSoundEngine::masterGain() const {
    const OutputLock output(*this);
    // Without an output the gain is kept for later, as while muted.
    if (mute_ || !output.open()) {
        return _preMuteGain;
    }
    float gain = 1.0f;
    al::getListenerf(al::kGain, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    const OutputLock output(*this);
    if (mute_ || !output.open()) {
        _preMuteGain = gain;
    } else {
        al::listenerf(al::kGain, gain);
    }
}

void CDSoundEngine::setMute(bool mute) {
    const OutputLock output(*this);
    if (mute == mute_) {
        return;
    }
    if (mute) {
        // The gain is read before mute_ is set; after that masterGain would return the stored
        // value rather than the live one.
        _preMuteGain = masterGain();
        mute_ = true;
        if (output.open()) {
            al::listenerf(al::kGain, 0.0f);
        }
    } else {
        // mute_ is cleared first so that setMasterGain writes the listener instead of only storing
        // the gain again.
        mute_ = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!enabled) {
        // Only disabling stops anything; playSound checks enabled_ and refuses while it is false.
        stopAllSounds();
    }
}

namespace {

/// A play's refusal value, which names no source: OpenAL would only set an error for it.
bool isRefusal(unsigned int sourceId) {
    return sourceId == CD_MUTE || sourceId == CD_NO_SOURCE;
}

}  // namespace

void CDSoundEngine::stopSound(unsigned int sourceId) {
    const OutputLock output(*this);
    if (output.open() && !isRefusal(sourceId)) {
        al::sourceStop(sourceId);
    }
}

void CDSoundEngine::pauseSound(unsigned int sourceId) {
    const OutputLock output(*this);
    if (output.open() && !isRefusal(sourceId)) {
        al::sourcePause(sourceId);
    }
}

void CDSoundEngine::resumeSound(unsigned int sourceId) {
    const OutputLock output(*this);
    if (!output.open() || isRefusal(sourceId)) {
        return;
    }
    al::Int state = 0;
    al::getSourcei(sourceId, al::kSourceState, &state);
    // Only paused sources are resumed, so stopped or finished sounds do not restart.
    if (state == al::kPaused) {
        al::sourcePlay(sourceId);
    }
}

void CDSoundEngine::stopAllSounds() {
    const OutputLock output(*this);
    if (!output.open()) {
        return;
    }
    for (int i = 0; i < sourceTotal_; ++i) {
        al::sourceStop(_sources[i].sourceId);
    }
}

void CDSoundEngine::pauseAllSounds() {
    // Each pause takes its own output lock, so this loop does not hold the lock between sources.
    for (int i = 0; i < sourceTotal_; ++i) {
        pauseSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) {
        resumeSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::_sourceGroupStop(int sourceGroupId) {
    const OutputLock output(*this);
    if (!output.open()) {
        return;
    }
    // No range check here; stopSourceGroup and setSourceGroupEnabled check the id before calling.
    const _sourceGroup& group = _sourceGroups[static_cast<std::size_t>(sourceGroupId)];
    for (int status : group.sourceStatuses) {
        al::sourceStop(_sources[status >> 1].sourceId);
    }
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (sourceGroupId >= 0 && static_cast<unsigned int>(sourceGroupId) < _sourceGroupTotal) {
        _sourceGroupStop(sourceGroupId);
    }
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId >= 0 && static_cast<unsigned int>(sourceGroupId) < _sourceGroupTotal) {
        _sourceGroups[static_cast<std::size_t>(sourceGroupId)].nonInterruptible =
            isNonInterruptible;
    }
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || static_cast<unsigned int>(sourceGroupId) >= _sourceGroupTotal) {
        return;
    }
    _sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled = enabled;
    if (enabled) {
        _sourceGroupStop(sourceGroupId);
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || static_cast<unsigned int>(sourceGroupId) >= _sourceGroupTotal) {
        return false;
    }
    return _sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled;
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    CDSoundSource* soundSource;
    bool attached;
    {
        const OutputLock output(*this);
        if (!output.open()) {
            return nullptr;
        }
        const int index = _getSourceIndexForSourceGroup(sourceGroupId);
        if (index == static_cast<int>(CD_NO_SOURCE)) {
            return nullptr;
        }
        soundSource = new (std::nothrow) CDSoundSource(_sources[index].sourceId, index, this);
        if (!soundSource) {
            return nullptr;
        }
        // Locked before attaching, so group selection skips this source while the CDSoundSource
        // holds it.
        _lockSource(index, true);
        attached = _soundSourceAttachToBuffer(soundSource, soundId);
    }
    if (!attached) {
        // Its release unlocks the source again.
        soundSource->release();
        return nullptr;
    }
    // The defaults are set after the lock is let go, through the source's own setters.
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    soundSource->autorelease();
    return soundSource;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    const OutputLock output(*this);
    // The caller may already hold the output lock; the recursive mutex lets this take it again.
    if (!output.open() || !validateBufferId(soundId)) {
        return false;
    }
    const al::Uint bufferName = _buffers[static_cast<std::size_t>(soundId)].bufferId;
    al::getError();
    al::sourceStop(soundSource->_sourceId);
    al::sourcei(soundSource->_sourceId, al::kBuffer, static_cast<al::Int>(bufferName));
    const al::Enum error = al::getError();
    soundSource->lastError = error;
    if (error != al::kNoError) {
        return false;
    }
    // Recorded so that unloadBuffer can find and detach this source before deleting the buffer.
    _sources[soundSource->_sourceIndex].attachedBufferId = bufferName;
    soundSource->_soundId = soundId;
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    // Clears the lock bit so the source's group can hand it out again.
    _lockSource(static_cast<int>(soundSource->_sourceIndex), false);
}

void CDSoundEngine::loadBuffersAsynchronously(
    const std::vector<CDBufferLoadRequest*>& loadRequests) {
    auto loader = std::make_shared<CDAsynchBufferLoader>(loadRequests, this);
    {
        std::lock_guard<std::mutex> lock(_asynchLoadLock);
        // A queue is made only on the first load and listed for exit; each later load is added to
        // the same queue, so they run in order.
        if (!_outputClosed) {
            // Progress restarts at zero for each batch.
            asynchLoadProgress_ = 0.0f;
            if (!_loadQueue) {
                _loadQueue = std::make_shared<host::OperationQueue>();
                keepForExit(_loadQueue);
            }
            _loadQueue->addOperation([loader] { loader->main(); });
            return;
        }
    }
    // Refused with the lock let go: the end's observers may ask again.
    loader->refuse("the engine's output is closed");
}

// Returns a copy taken under the lock, so the queue stays alive while it is waited for without the
// lock.
std::shared_ptr<host::OperationQueue> CDSoundEngine::_currentLoadQueue() {
    std::lock_guard<std::mutex> lock(_asynchLoadLock);
    return _loadQueue;
}

void CDSoundEngine::waitForAsynchronousLoads() {
    // Waited for with the lock let go: a load's observer may ask for more.
    if (const std::shared_ptr<host::OperationQueue> queue = _currentLoadQueue()) {
        queue->waitUntilAllOperationsAreFinished();
    }
}

CDSoundEngine::~CDSoundEngine() {
    _closeOutput();
}

void CDSoundEngine::_closeOutput() {
    // The loads asked for so far use the output and run first; from now on loads are refused, so
    // that none is added while the engine waits and runs once the output has gone. The loader
    // thread goes with its queue, here unless exit or an end of the audio manager waiting for the
    // loads holds the queue a while longer.
    std::shared_ptr<host::OperationQueue> queue;
    {
        std::lock_guard<std::mutex> lock(_asynchLoadLock);
        _outputClosed = true;
        queue = std::move(_loadQueue);
    }
    if (queue) {
        // Taken off the exit list before waiting, so exit does not also wait on a queue this
        // engine is about to drop.
        forgetForExit(queue);
        queue->waitUntilAllOperationsAreFinished();
        queue.reset();
    }
    host::AudioDevice* device;
    {
        const OutputLock output(*this);
        if (output.open() && context) {
            {
                // Source and buffer names belong to the engine's context: they are stopped and
                // deleted there, on whatever thread the output closes, and the process-wide
                // current context (another engine's, say) stays as it is.
                const al::ThreadContext own(context);
                for (int i = 0; i < sourceTotal_; ++i) {
                    al::sourceStop(_sources[i].sourceId);
                    al::sourcei(_sources[i].sourceId, al::kBuffer, 0);
                    al::deleteSources(1, &_sources[i].sourceId);
                }
                for (_bufferInfo& buffer : _buffers) {
                    al::deleteBuffers(1, &buffer.bufferId);
                }
            }
            // Current nowhere once destroyed, process-wide included.
            al::destroyContext(context);
        }
        // Once exit has begun stopping the output, the context goes with the device.
        functioning_ = false;
        context = nullptr;
        // Every slot is reset, so no later call sees a buffer name from the deleted context.
        for (_bufferInfo& buffer : _buffers) {
            buffer = _bufferInfo();
        }
        // The device is taken under the lock but closed after it is let go.
        device = std::exchange(_device, nullptr);
    }
    // Let go with the buffer lock let go: its silent output's thread may be joined.
    if (device) {
        device->close();
    }
}

}  // namespace audio
