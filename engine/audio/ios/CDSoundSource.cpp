#include "engine/audio/ios/CDSoundSource.h"

#include <new>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/NotificationCenter.h"

namespace audio {

namespace al = host::al;

CDSoundSource* CDSoundSource::create(host::al::Uint sourceId, int sourceIndex,
                                     CDSoundEngine* soundEngine) {
    auto* source = new (std::nothrow) CDSoundSource(sourceId, sourceIndex, soundEngine);
    return engine::autoreleasedOrNull(source, source != nullptr);
}

CDSoundSource::CDSoundSource(host::al::Uint sourceId, int sourceIndex, CDSoundEngine* soundEngine)
    : _sourceId(sourceId),
      _sourceIndex(static_cast<unsigned int>(sourceIndex)),
      _engine(soundEngine) {
    _preMuteGain = gain();
}

CDSoundSource::~CDSoundSource() {
    _engine->_soundSourcePreRelease(this);
}

void CDSoundSource::storeError() {
    lastError = al::getError();
}

void CDSoundSource::setPitch(float pitch) {
    al::sourcef(_sourceId, al::kPitch, pitch);
    storeError();
}

float CDSoundSource::pitch() {
    float value = 0.0f;
    al::getSourcef(_sourceId, al::kPitch, &value);
    storeError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    al::sourcef(_sourceId, al::kGain, gain);
    storeError();
}

float CDSoundSource::gain() {
    if (mute_) {
        return _preMuteGain;
    }
    float value = 0.0f;
    al::getSourcef(_sourceId, al::kGain, &value);
    storeError();
    return value;
}

void CDSoundSource::setPan(float pan) {
    al::source3f(_sourceId, al::kPosition, pan, 0.0f, 0.0f);
    storeError();
}

float CDSoundSource::pan() {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    al::getSource3f(_sourceId, al::kPosition, &x, &y, &z);
    storeError();
    return x;
}

void CDSoundSource::setLooping(bool looping) {
    al::sourcei(_sourceId, al::kLooping, looping ? 1 : 0);
    storeError();
}

bool CDSoundSource::looping() {
    al::Int value = 0;
    al::getSourcei(_sourceId, al::kLooping, &value);
    storeError();
    return value != 0;
}

bool CDSoundSource::isPlaying() {
    al::Int state = 0;
    al::getSourcei(_sourceId, al::kSourceState, &state);
    storeError();
    return state == al::kPlaying;
}

bool CDSoundSource::play() {
    if (!enabled_) {
        return false;
    }
    al::getError();
    al::sourcePlay(_sourceId);
    storeError();
    if (lastError != al::kNoError && !al::getCurrentContext()) {
        host::Notification notification;
        notification.name = kCDN_BadAlContext;
        host::NotificationCenter::defaultCenter().postNotification(notification);
    }
    return lastError == al::kNoError;
}

bool CDSoundSource::stop() {
    al::getError();
    al::sourceStop(_sourceId);
    storeError();
    return lastError == al::kNoError;
}

bool CDSoundSource::pause() {
    al::getError();
    al::sourcePause(_sourceId);
    storeError();
    return lastError == al::kNoError;
}

bool CDSoundSource::rewind() {
    al::getError();
    al::sourceRewind(_sourceId);
    storeError();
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
        _preMuteGain = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        stop();
    }
}

}  // namespace audio
