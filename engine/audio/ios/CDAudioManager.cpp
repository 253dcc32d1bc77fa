#include "engine/audio/ios/CDAudioManager.h"

#include <mutex>
#include <new>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "host/app/AssertionHandler.h"
#include "host/app/Clock.h"
#include "host/app/NotificationCenter.h"
#include "host/app/OperationQueue.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/OpenAL.h"

namespace audio {

namespace {

// Re-entrant: an observer of the creation notice may ask for the manager again.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

CDAudioManager* gSharedManager = nullptr;
bool gConfigured = false;
int gConfiguredMode = kAMM_FxPlusMusicIfNoOtherAudio;
int gSharedManagerState = kAMStateUninitialised;

constexpr int kActivationRetries = 10;
constexpr double kActivationRetryInterval = 0.5;

const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

/// The queue that makes the shared manager in the background, for the process. The process may
/// exit while it runs; exit takes down what was made in the reverse order, so everything the
/// making uses that exit takes down is made before the queue, and the queue, taken down first,
/// waits for the making to end.
host::OperationQueue& initialisingQueue() {
    host::NotificationCenter::defaultCenter();
    host::AudioSession::sharedInstance();
    host::AudioDevice::registerExitWork();
    static host::OperationQueue queue;
    return queue;
}

void postNotification(const char* name) {
    host::Notification notification;
    notification.name = name;
    host::NotificationCenter::defaultCenter().postNotification(notification);
}

}  // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    CDAudioManager* manager;
    bool made = false;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        if (!gSharedManager) {
            const int mode = gConfigured ? gConfiguredMode : kAMM_FxPlusMusicIfNoOtherAudio;
            gSharedManager = alloc(mode);
            gSharedManagerState = kAMStateInitialised;
            made = true;
        }
        manager = gSharedManager;
    }
    // Announced with the class lock let go: an observer may wait for a call on another thread
    // that is asking for the manager or its state.
    if (made) {
        postNotification(kCDN_AudioManagerInitialised);
    }
    return manager;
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
    gSharedManagerState = kAMStateInitialising;
    configure(mode);
    initialisingQueue().addOperation([] { sharedManager(); });
}

void CDAudioManager::end() {
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        if (gSharedManager) {
            manager = gSharedManager;
            gSharedManager = nullptr;
            gSharedManagerState = kAMStateUninitialised;
        }
    }
    // Released with the class lock let go: the sound engine waits for its loads to end, and an
    // observer of their end may ask for the manager's state.
    if (manager) {
        manager->release();
    }
}

CDAudioManager* CDAudioManager::alloc(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (gSharedManager) {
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
    host::AudioSession::sharedInstance().setDelegate(this);
    setMode(mode);
    soundEngine_ = CDSoundEngine::create();
    if (!soundEngine_) {
        return false;
    }
    for (int channel = 0; channel < 2; ++channel) {
        CDLongAudioSource* source = CDLongAudioSource::create();
        if (!source) {
            return false;
        }
        source->setBackgroundMusic(channel == kASC_Left);
        audioSourceChannels.emplace_back(source);
    }
    backgroundMusic_ = audioSourceChannels[kASC_Left].get();
    backgroundMusic_->setDelegate(this);
    host::NotificationCenter::defaultCenter().addObserver(
        this, kCDN_BadAlContext, [this](const host::Notification&) { badAlContextHandler(); });
    return true;
}

CDAudioManager::~CDAudioManager() {
    if (backgroundMusic_) {
        backgroundMusic_->stop();
    }
    // The manager comes down in this order: the music stopped, the sound engine (and with it the
    // OpenAL context) let go while the session is still active, then the observers, the session,
    // the channels and the completion listener.
    soundEngine_.reset();
    host::NotificationCenter::defaultCenter().removeObserver(this);
    if (host::AudioSession::sharedInstance().delegate() == this) {
        host::AudioSession::sharedInstance().setDelegate(nullptr);
    }
    audioSessionSetActive(false);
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
