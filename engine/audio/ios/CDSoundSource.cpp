/*
 * Each property read or write and each play, stop, pause and rewind goes through callOpenAL, which
 * holds the engine's OutputLock, clears OpenAL's error, makes the one call and keeps that call's
 * error in lastError, so an error left by a load on another thread is never taken for this
 * source's. While muted, the gain lives in _preMuteGain and OpenAL's gain stays 0. The source
 * holds its engine through a RefPtr and hands itself back through _soundSourcePreRelease as it is
 * destroyed.
 */
#include "engine/audio/ios/CDSoundSource.h"

#include <new>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/NotificationCenter.h"

namespace audio {

namespace al = host::al;

CDSoundSource* CDSoundSource::create(host::al::Uint sourceId, int sourceIndex,
                                     CDSoundEngine* soundEngine) {
    // A failed allocation gives null instead of throwing.
    auto* source = new (std::nothrow) CDSoundSource(sourceId, sourceIndex, soundEngine);
    return engine::autoreleasedOrNull(source, source != nullptr);
}

CDSoundSource::CDSoundSource(host::al::Uint sourceId, int sourceIndex, CDSoundEngine* soundEngine)
    : _sourceId(sourceId),
      _sourceIndex(static_cast<unsigned int>(sourceIndex)),
      _engine(soundEngine) {
    // mute_ is still false here, so this reads OpenAL's gain; with the output closed the call is
    // skipped and 0 is saved.
    _preMuteGain = gain();
}

CDSoundSource::~CDSoundSource() {
    _engine->_soundSourcePreRelease(this);
}

template <class Call>
bool CDSoundSource::callOpenAL(Call&& call) {
    const CDSoundEngine::OutputLock output(*_engine);
    if (!output.open()) {
        // Callers that answer lastError == kNoError thus report failure when the output is closed.
        lastError = al::kInvalidOperation;
        return false;
    }
    // Drops any error left over, so the read after the call belongs to that call alone.
    al::getError();
    call();
    lastError = al::getError();
    return true;
}

void CDSoundSource::setPitch(float pitch) {
    callOpenAL([&] { al::sourcef(_sourceId, al::kPitch, pitch); });
}

float CDSoundSource::pitch() {
    // Stays 0 when callOpenAL refuses, so a closed output reads as pitch 0; the other getters
    // likewise answer 0 or false.
    float value = 0.0f;
    callOpenAL([&] { al::getSourcef(_sourceId, al::kPitch, &value); });
    return value;
}

void CDSoundSource::setGain(float gain) {
    // While muted the new gain is only remembered; OpenAL keeps 0 until setMute(false) applies it.
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    callOpenAL([&] { al::sourcef(_sourceId, al::kGain, gain); });
}

float CDSoundSource::gain() {
    if (mute_) {
        return _preMuteGain;
    }
    float value = 0.0f;
    callOpenAL([&] { al::getSourcef(_sourceId, al::kGain, &value); });
    return value;
}

void CDSoundSource::setPan(float pan) {
    callOpenAL([&] { al::source3f(_sourceId, al::kPosition, pan, 0.0f, 0.0f); });
}

float CDSoundSource::pan() {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    callOpenAL([&] { al::getSource3f(_sourceId, al::kPosition, &x, &y, &z); });
    return x;
}

void CDSoundSource::setLooping(bool looping) {
    callOpenAL([&] { al::sourcei(_sourceId, al::kLooping, looping ? 1 : 0); });
}

bool CDSoundSource::looping() {
    al::Int value = 0;
    callOpenAL([&] { al::getSourcei(_sourceId, al::kLooping, &value); });
    return value != 0;
}

bool CDSoundSource::isPlaying() {
    al::Int state = 0;
    callOpenAL([&] { al::getSourcei(_sourceId, al::kSourceState, &state); });
    return state == al::kPlaying;
}

bool CDSoundSource::play() {
    // A disabled source refuses before any OpenAL call, so no error and no notification come of
    // it.
    if (!enabled_) {
        return false;
    }
    const bool called = callOpenAL([&] { al::sourcePlay(_sourceId); });
    // Posted with the engine's lock let go: an observer may play or load in turn.
    if (called && lastError != al::kNoError && !al::getCurrentContext()) {
        host::Notification notification;
        notification.name = kCDN_BadAlContext;
        host::NotificationCenter::defaultCenter().postNotification(notification);
    }
    return lastError == al::kNoError;
}

bool CDSoundSource::stop() {
    callOpenAL([&] { al::sourceStop(_sourceId); });
    return lastError == al::kNoError;
}

bool CDSoundSource::pause() {
    callOpenAL([&] { al::sourcePause(_sourceId); });
    return lastError == al::kNoError;
}

bool CDSoundSource::rewind() {
    callOpenAL([&] { al::sourceRewind(_sourceId); });
    return lastError == al::kNoError;
}

void CDSoundSource::setSoundId(int soundId) {
    _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const {
    return _engine->bufferDurationInSeconds(_soundId);
}

void CDSoundSource::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    if (mute) {
        // Order matters: gain() and setGain(0) both run while mute_ is false, so the real gain is
        // read and 0 reaches OpenAL; setting mute_ first would only overwrite _preMuteGain.
        _preMuteGain = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        // Cleared first so setGain reaches OpenAL rather than only storing the value.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        // Stopped so that a disabled source falls silent at once; play() stays refused until it is
        // enabled again.
        stop();
    }
}

}  // namespace audio
