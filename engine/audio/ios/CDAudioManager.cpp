#include "engine/audio/ios/CDAudioManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "host/app/AssertionHandler.h"
#include "host/app/Clock.h"
#include "host/app/NotificationCenter.h"
#include "host/app/OperationQueue.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/OpenAL.h"

namespace audio {

namespace {

// Re-entrant: an observer of the creation notice may ask for the manager again. Never destroyed:
// a thread may end the manager while the process exits.
std::recursive_mutex& classLock() {
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

/// Set under the class lock, read without it: a manager goes on the main thread only, so one read
/// there stays whole for the main thread's call, lock or not.
std::atomic<CDAudioManager*> gSharedManager{nullptr};
bool gConfigured = false;
int gConfiguredMode = kAMM_FxPlusMusicIfNoOtherAudio;
int gSharedManagerState = kAMStateUninitialised;

constexpr int kActivationRetries = 10;
constexpr double kActivationRetryInterval = 0.5;

const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

/// Managers ended off the main thread, which the main thread lets go. Never destroyed: a thread
/// may hand a manager over while the process exits.
struct HandedOver {
    std::mutex mutex;
    std::vector<CDAudioManager*> managers;
    /// Set under the mutex, read without it, so that a main-thread call with nothing handed over
    /// takes no lock.
    std::atomic<bool> waiting{false};
};

HandedOver& handedOver() {
    static auto* handed = new HandedOver();
    return *handed;
}

/// The load queues of the sound engines of managers whose end waits for their loads, each held
/// apart from its engine; guarded by the class lock. An end that finds no manager, another end
/// having taken it out of use, waits for these too, so that whichever end took it out, every end
/// returns once its loads have run. Never destroyed: a thread may end the manager while the
/// process exits.
std::vector<std::shared_ptr<host::OperationQueue>>& loadsEndsWaitFor() {
    static auto* queues = new std::vector<std::shared_ptr<host::OperationQueue>>();
    return *queues;
}

/// On the main thread: lets go of the managers other threads ended.
void letHandedOverGo() {
    HandedOver& handed = handedOver();
    if (!handed.waiting.load()) {
        return;
    }
    std::vector<CDAudioManager*> managers;
    {
        std::lock_guard<std::mutex> lock(handed.mutex);
        managers.swap(handed.managers);
        handed.waiting.store(false);
    }
    for (CDAudioManager* manager : managers) {
        manager->release();
    }
}

/// At exit: the loads under way finish first (an observer of their end may still end the
/// manager and hand it over), then the main thread lets go of what was handed over. Exit on
/// another thread leaves it to the process's end, since the main thread may be inside it.
void letHandedOverGoAtExit() {
    CDSoundEngine::waitForEveryLoad();
    if (host::RunLoop::isMainThread()) {
        letHandedOverGo();
    }
}

/// Everything a manager uses as it goes, and that exit takes down, is made (and its exit work
/// registered) before the exit work that lets go of the managers handed over, so it runs first.
void registerExitWork() {
    host::NotificationCenter::defaultCenter();
    host::AudioSession::sharedInstance();
    host::RunLoop::main();
    host::AudioDevice::registerExitWork();
    static const bool registered = std::atexit(letHandedOverGoAtExit) == 0;
    (void)registered;
}

/// A manager ended off the main thread goes there: at the main thread's next end or
/// sharedManager, at the main run loop's next turn, or at exit, whichever comes first.
void handOver(CDAudioManager* manager) {
    HandedOver& handed = handedOver();
    {
        std::lock_guard<std::mutex> lock(handed.mutex);
        handed.managers.push_back(manager);
        handed.waiting.store(true);
    }
    host::RunLoop::main().addOperation([] { letHandedOverGo(); });
}

/// The session delivers to the manager no more, unless another has taken its place: done under
/// the class lock, where managers are made and make themselves its delegate.
void stopBeingTheSessionsDelegate(CDAudioManager* manager) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    host::AudioSession& session = host::AudioSession::sharedInstance();
    if (session.delegate() == manager) {
        session.setDelegate(nullptr);
    }
}

void waitForTheMaking();

/// The queue that makes the shared manager in the background, for the process. Never destroyed:
/// a thread may ask for the making while another exits. Exit's stop of the output waits for the
/// making (it runs before exit takes down what the making uses, see registerExitWork), and a
/// making is asked for inside a use of the output, so the stop either finds it or refuses it.
host::OperationQueue& initialisingQueue() {
    static host::OperationQueue* const queue = [] {
        registerExitWork();
        auto* made = new host::OperationQueue();
        host::AudioDevice::addStopWork(waitForTheMaking);
        return made;
    }();
    return *queue;
}

void waitForTheMaking() {
    initialisingQueue().waitUntilAllOperationsAreFinished();
}

/// Once exit has begun stopping the output there is no manager to be had: none is made, as it
/// would open the device again while the process takes OpenAL down, and the one made before is
/// not handed out, its calls doing nothing from then on. Said once, in one line.
CDAudioManager* noManagerOnceTheOutputStops() {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        engine::logMessage("CDAudioManager: the sound output has stopped; there is no manager");
    }
    return nullptr;
}

void postNotification(const char* name) {
    host::Notification notification;
    notification.name = name;
    host::NotificationCenter::defaultCenter().postNotification(notification);
}

}  // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    if (handedOver().waiting.load() && host::RunLoop::isMainThread()) {
        letHandedOverGo();
    }
    if (host::AudioDevice::outputStopped()) {
        return noManagerOnceTheOutputStops();
    }
    if (CDAudioManager* manager = gSharedManager.load()) {
        return manager;
    }
    CDAudioManager* manager;
    bool made = false;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        manager = gSharedManager.load();
        if (!manager) {
            const int mode = gConfigured ? gConfiguredMode : kAMM_FxPlusMusicIfNoOtherAudio;
            // Made in one use of the output, so whole before exit's stop of it begins, or not
            // made at all.
            if (!host::AudioDevice::withOutput([mode, &manager] { manager = alloc(mode); })) {
                return noManagerOnceTheOutputStops();
            }
            gSharedManager.store(manager);
            gSharedManagerState = kAMStateInitialised;
            made = true;
        }
    }
    // Announced with the class lock let go: an observer may wait for a call on another thread
    // that is asking for the manager or its state.
    if (made) {
        postNotification(kCDN_AudioManagerInitialised);
    }
    return manager;
}

CDAudioManager* CDAudioManager::sharedManagerIfMade() {
    return gSharedManager.load();
}

int CDAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return gSharedManagerState;
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    gConfiguredMode = mode;
    gConfigured = true;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (gSharedManagerState != kAMStateUninitialised) {
        return;
    }
    // Asked for in a use of the output: once exit has begun stopping it nothing is made, as
    // sharedManager makes nothing then, and the state stays as it is.
    const host::AudioDevice::OutputUse use;
    if (!use) {
        return;
    }
    gSharedManagerState = kAMStateInitialising;
    configure(mode);
    initialisingQueue().addOperation([] { sharedManager(); });
}

void CDAudioManager::end() {
    const bool mainThread = host::RunLoop::isMainThread();
    CDAudioManager* manager = nullptr;
    std::shared_ptr<host::OperationQueue> ownLoads;
    std::vector<std::shared_ptr<host::OperationQueue>> loads;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        manager = gSharedManager.exchange(nullptr);
        if (manager) {
            gSharedManagerState = kAMStateUninitialised;
            // Out of use at once: the next sharedManager makes a new one, and the session
            // delivers to this one no more, a delivery under way included, as the session reads
            // its delegate right before each call (one it has read it for already, when another
            // thread ends it, finds it whole, since it goes on the main thread).
            stopBeingTheSessionsDelegate(manager);
            ownLoads = manager->soundEngine_->_currentLoadQueue();
            if (ownLoads) {
                loadsEndsWaitFor().push_back(ownLoads);
                loads.push_back(ownLoads);
            }
        } else {
            // Taken out of use by an end on another thread, which may still wait for its loads.
            loads = loadsEndsWaitFor();
        }
    }
    {
        // Waited for with the class lock let go: an observer of the loads' end may ask for the
        // manager's state, or end it in turn. On a loader thread, a wait runs the loads still
        // waiting there first.
        const struct Forget {
            const std::shared_ptr<host::OperationQueue>& loads;
            ~Forget() {
                if (loads) {
                    std::lock_guard<std::recursive_mutex> lock(classLock());
                    auto& waited = loadsEndsWaitFor();
                    const auto at = std::find(waited.begin(), waited.end(), loads);
                    if (at != waited.end()) {
                        waited.erase(at);
                    }
                }
            }
        } forget{ownLoads};
        for (const std::shared_ptr<host::OperationQueue>& queue : loads) {
            queue->waitUntilAllOperationsAreFinished();
        }
    }
    // Let go here, so that closing the output below lets the loader thread go with its queue.
    loads.clear();
    ownLoads.reset();
    if (manager) {
        // Silent at once, whichever thread ends it: every sound stops, and the sound engine's
        // context and loader thread and the music's players and their threads are let go, while
        // the manager stays whole for the main thread, which may be inside it now.
        manager->closeOutput();
    }
    if (mainThread) {
        // Managers other threads ended go here too.
        letHandedOverGo();
        if (manager) {
            manager->release();
        }
        return;
    }
    // The manager, its players, its selector, its sound engine and their reference counts are
    // the main thread's: the rest is handed over.
    if (manager) {
        handOver(manager);
    }
}

CDAudioManager* CDAudioManager::alloc(int mode) {
    registerExitWork();
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (gSharedManager.load()) {
        host::handleAssertionFailure(kCDSecondSingletonMessage);
    }
    auto* manager = new (std::nothrow) CDAudioManager();
    if (manager && !manager->init(mode)) {
        delete manager;
        return nullptr;
    }
    return manager;
}

bool CDAudioManager::init(int mode) {
    setMode(mode);
    // Its parts are made in no autorelease pool: the manager may be made on any thread, and the
    // pool is the main thread's.
    soundEngine_ = CDSoundEngine::createOwned();
    if (!soundEngine_) {
        return false;
    }
    for (int channel = 0; channel < 2; ++channel) {
        engine::RefPtr<CDLongAudioSource> source = CDLongAudioSource::createOwned();
        if (!source) {
            return false;
        }
        source->setBackgroundMusic(channel == kASC_Left);
        audioSourceChannels.push_back(std::move(source));
    }
    backgroundMusic_ = audioSourceChannels[kASC_Left].get();
    backgroundMusic_->setDelegate(this);
    host::NotificationCenter::defaultCenter().addObserver(
        this, kCDN_BadAlContext, [this](const host::Notification&) { badAlContextHandler(); });
    // Last, once the manager is whole: the main thread may deliver an interruption to it at once.
    host::AudioSession::sharedInstance().setDelegate(this);
    return true;
}

void CDAudioManager::closeOutput() {
    soundEngine_->_closeOutput();
    for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
        source->closeOutput();
    }
}

CDAudioManager::~CDAudioManager() {
    // The manager comes down in this order: the session's deliveries stopped, the music stopped,
    // the sound engine (and with it the OpenAL context) let go while the session is still active,
    // then the observers, the session, the channels and the completion listener.
    stopBeingTheSessionsDelegate(this);
    if (backgroundMusic_) {
        backgroundMusic_->stop();
    }
    soundEngine_.reset();
    host::NotificationCenter::defaultCenter().removeObserver(this);
    {
        // A manager that is no longer the shared one leaves the session to the one that is.
        std::lock_guard<std::recursive_mutex> lock(classLock());
        const CDAudioManager* shared = gSharedManager.load();
        if (!shared || shared == this) {
            audioSessionSetActive(false);
        }
    }
    // Each channel forgets this manager before it is let go.
    for (engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
        source->setDelegate(nullptr);
        source.reset();
    }
    audioSourceChannels.clear();
    backgroundMusic_ = nullptr;
    backgroundMusicCompletionListener.reset();
}

void CDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
        case kAMM_FxOnly:
            _audioSessionCategory = host::AudioSessionCategory::Ambient;
            willPlayBackgroundMusic_ = false;
            break;
        case kAMM_FxPlusMusic:
            _audioSessionCategory = host::AudioSessionCategory::SoloAmbient;
            willPlayBackgroundMusic_ = true;
            break;
        case kAMM_MediaPlayback:
            _audioSessionCategory = host::AudioSessionCategory::Playback;
            willPlayBackgroundMusic_ = true;
            break;
        case kAMM_PlayAndRecord:
            _audioSessionCategory = host::AudioSessionCategory::PlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        default:
            // Other programs' sound (a music player) goes on; then this program adds effects only.
            if (host::AudioSession::sharedInstance().isOtherAudioPlaying()) {
                _audioSessionCategory = host::AudioSessionCategory::Ambient;
                willPlayBackgroundMusic_ = false;
            } else {
                _audioSessionCategory = host::AudioSessionCategory::SoloAmbient;
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::audioSessionSetCategory(host::AudioSessionCategory category) {
    return host::AudioSession::sharedInstance().setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (!host::AudioSession::sharedInstance().setActive(active)) {
        return false;
    }
    _audioSessionActive = active;
    return true;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    backgroundMusic_->load(filePath);
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    if (willPlayBackgroundMusic_ && !_mute) {
        backgroundMusic_->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    backgroundMusic_->pause();
}

void CDAudioManager::rewindBackgroundMusic() {
    backgroundMusic_->rewind();
}

void CDAudioManager::resumeBackgroundMusic() {
    if (willPlayBackgroundMusic_ && !_mute && backgroundMusic_->paused()) {
        backgroundMusic_->resume();
    }
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic_->isPlaying();
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(audioSourceChannels.size())) {
        return nullptr;
    }
    return audioSourceChannels[static_cast<std::size_t>(channel)].get();
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(filePath);
    }
    return source;
}

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    soundEngine_->setMute(mute);
    for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
        source->setMute(mute);
    }
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
        source->setEnabled(enabled);
    }
}

bool CDAudioManager::isDeviceMuted() const {
    return host::AudioSession::sharedInstance().audioRoute().empty();
}

void CDAudioManager::setBackgroundMusicCompletionListener(
    engine::Ref* listener, std::function<void(engine::Ref*)> selector) {
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = std::move(selector);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {
    if (backgroundMusicCompletionSelector) {
        // A one-shot selector sets another, or none, and so lets go of itself and its listener;
        // a selector that shuts sound down lets go of this manager: the selector holds itself
        // across its call, the listener is held here, and nothing of the manager is touched
        // after the call.
        const engine::RefPtr<engine::Ref> listener(backgroundMusicCompletionListener);
        engine::callHeld(this, &CDAudioManager::backgroundMusicCompletionSelector, listener.get());
    }
}

void CDAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption() {
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted() {
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    audioSessionSetActive(false);
    if (host::al::getCurrentContext()) {
        soundEngine_->setContextCurrent(false);
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        host::Clock::sleepForTimeInterval(kActivationRetryInterval);
        active = audioSessionSetActive(true);
    }
    if (!active) {
        engine::logMessage("CDAudioManager: the audio session stays inactive after %d retries",
                           kActivationRetries);
    }
    if (!host::al::getCurrentContext()) {
        soundEngine_->setContextCurrent(true);
    }
}

void CDAudioManager::badAlContextHandler() {
    if (_interrupted && !host::al::getCurrentContext()) {
        audioSessionResumed();
    }
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    _resignBehavior = resignBehavior;
    if (!autoHandle || _isObservingAppEvents) {
        return;
    }
    _isObservingAppEvents = true;
    auto& center = host::NotificationCenter::defaultCenter();
    center.addObserver(this, kWillResignActive,
                       [this](const host::Notification&) { applicationWillResignActive(); });
    center.addObserver(this, kDidBecomeActive,
                       [this](const host::Notification&) { applicationDidBecomeActive(); });
    center.addObserver(this, kWillTerminate,
                       [this](const host::Notification&) { applicationWillTerminate(); });
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(host::AudioSessionCategory::Ambient);
    switch (_resignBehavior) {
        case kAMRBStop:
            for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
                source->stop();
            }
            break;
        case kAMRBStopPlay:
            for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
                if (source->isPlaying()) {
                    source->setSystemPaused(true);
                    source->stop();
                } else {
                    source->setSystemPaused(false);
                }
            }
            break;
        default:
            break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) {
        return;
    }
    _resigned = false;
    setMode(_mode);
    if (_resignBehavior == kAMRBStopPlay && willPlayBackgroundMusic_) {
        for (const engine::RefPtr<CDLongAudioSource>& source : audioSourceChannels) {
            if (source->systemPaused()) {
                source->resume();
                source->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

}  // namespace audio
