#include "host/audio/AudioSession.h"

#include <algorithm>

#include "host/app/RunLoop.h"
#include "host/audio/AudioPlayer.h"

namespace host {

AudioSession& AudioSession::sharedInstance() {
    // Never destroyed: threads still running while the process exits (the platform's asking for
    // an interruption, one ending the audio manager) may still reach it.
    static AudioSession* instance = new AudioSession();
    return *instance;
}

bool AudioSession::setCategory(AudioSessionCategory category) {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = category;
    return true;
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (active) {
        ++_activationRequests;
        if (_failingActivations != 0) {
            if (_failingActivations > 0) {
                --_failingActivations;
            }
            return false;
        }
    }
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

void AudioSession::setDelegate(AudioSessionDelegate* delegate) {
    bool takesOver;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _delegate = delegate;
        _delegateTold = false;
        takesOver = delegate && _interrupted;
    }
    if (takesOver) {
        askFor(Interruption::TakenOver);
    }
}

AudioSessionDelegate* AudioSession::delegate() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

bool AudioSession::isOtherAudioPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

std::string AudioSession::audioRoute() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void AudioSession::setAudioRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

void AudioSession::failActivations(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failingActivations = count;
}

int AudioSession::activationRequests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationRequests;
}

void AudioSession::beginInterruption() {
    askFor(Interruption::Begins);
}

void AudioSession::endInterruption() {
    askFor(Interruption::Ends);
}

void AudioSession::askFor(Interruption interruption) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _askedInterruptions.push_back(interruption);
    }
    if (RunLoop::isMainThread()) {
        deliverAskedInterruptions();
    } else {
        RunLoop::main().addOperation([] { sharedInstance().deliverAskedInterruptions(); });
    }
}

void AudioSession::deliverAskedInterruptions() {
    // One delivery at a time, in the order asked for: one asked for by a delegate while another
    // is delivered waits in the queue for this loop, behind those asked for before it.
    if (_delivering) {
        return;
    }
    _delivering = true;
    const struct Delivered {
        bool& delivering;
        ~Delivered() { delivering = false; }
    } delivered{_delivering};
    for (;;) {
        Interruption next;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_askedInterruptions.empty()) {
                return;
            }
            next = _askedInterruptions.front();
            _askedInterruptions.pop_front();
        }
        switch (next) {
            case Interruption::Begins:
                deliverBeginInterruption();
                break;
            case Interruption::Ends:
                deliverEndInterruption();
                break;
            case Interruption::TakenOver:
                tellDelegateTheInterruptionBegins();
                break;
        }
    }
}

void AudioSession::deliverBeginInterruption() {
    std::vector<AudioPlayer*> players;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        players = _players;
        _active = false;
        _interrupted = true;
        _delegateTold = false;
    }
    // No call goes out while the players pause, so the list stays true meanwhile.
    std::vector<AudioPlayer*> paused;
    for (AudioPlayer* player : players) {
        if (player->isPlaying()) {
            player->pause();
            paused.push_back(player);
        }
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _interruptedPlayers = paused;
        _playersToTell.assign(paused.begin(), paused.end());
    }
    // Delegates are told after every player has paused, the session's last: whatever the
    // players' delegates end or set meanwhile, it is the delegate there then that hears.
    tellPlayers(&AudioPlayerDelegate::audioPlayerBeginInterruption);
    tellDelegateTheInterruptionBegins();
}

void AudioSession::deliverEndInterruption() {
    AudioSessionDelegate* delegate;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        delegate = _delegate;
        // Listed before the delegate hears, so that a player it deletes is told nothing.
        _playersToTell.assign(_interruptedPlayers.begin(), _interruptedPlayers.end());
        _interruptedPlayers.clear();
        _interrupted = false;
        _delegateTold = false;
    }
    if (delegate) {
        delegate->endInterruption();
    }
    tellPlayers(&AudioPlayerDelegate::audioPlayerEndInterruption);
}

void AudioSession::tellPlayers(void (AudioPlayerDelegate::*call)(AudioPlayer*)) {
    for (;;) {
        AudioPlayer* player;
        AudioPlayerDelegate* playerDelegate;
        {
            // The player is still the session's when its delegate is read (the player's lock is
            // taken inside the session's, never the other way round), and only this thread
            // deletes players and delegates, so both are there for the call.
            std::lock_guard<std::mutex> lock(_mutex);
            if (_playersToTell.empty()) {
                return;
            }
            player = _playersToTell.front();
            _playersToTell.pop_front();
            playerDelegate = player->delegate();
        }
        if (playerDelegate) {
            (playerDelegate->*call)(player);
        }
    }
}

void AudioSession::tellDelegateTheInterruptionBegins() {
    AudioSessionDelegate* delegate;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_interrupted || !_delegate || _delegateTold) {
            return;
        }
        delegate = _delegate;
        _delegateTold = true;
    }
    delegate->beginInterruption();
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = AudioSessionCategory::SoloAmbient;
    _active = false;
    _otherAudioPlaying = false;
    _route = "Speaker";
    _failingActivations = 0;
    _activationRequests = 0;
    _interruptedPlayers.clear();
    _askedInterruptions.clear();
    _interrupted = false;
    _delegateTold = false;
}

void AudioSession::addPlayer(AudioPlayer* player) {
    std::lock_guard<std::mutex> lock(_mutex);
    _players.push_back(player);
}

void AudioSession::removePlayer(AudioPlayer* player) {
    std::lock_guard<std::mutex> lock(_mutex);
    _players.erase(std::remove(_players.begin(), _players.end(), player), _players.end());
    _interruptedPlayers.erase(
        std::remove(_interruptedPlayers.begin(), _interruptedPlayers.end(), player),
        _interruptedPlayers.end());
    _playersToTell.erase(std::remove(_playersToTell.begin(), _playersToTell.end(), player),
                         _playersToTell.end());
}

}  // namespace host
