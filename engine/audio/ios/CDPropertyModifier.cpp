/*
 * Animates one float property of a sound object over a time t that runs from 0 to 1. The base
 * class keeps the target, an interpolator built from the type and both end values, and a flag for
 * stopping the target when done. Until t reaches 1, modify writes the interpolator's values; at 1
 * it writes the exact end value. Each subclass only names the setter, getter and stop action of
 * its target's class, casting the stored target back to the type its create took.
 */
#include "engine/audio/ios/CDPropertyModifier.h"

#include <new>

#include "engine/audio/ios/CDFloatInterpolator.h"
#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/CDSoundSource.h"

namespace audio {

CDPropertyModifier* CDPropertyModifier::create(engine::Ref* target, int type, float startVal,
                                               float endVal) {
    return make<CDPropertyModifier>(target, type, startVal, endVal);
}

// Fails on a null target or when the interpolator cannot be made. The target is stored only once
// both checks pass.
bool CDPropertyModifier::init(engine::Ref* target, int type, float startVal, float endVal) {
    if (!target) {
        return false;
    }
    interpolator = CDFloatInterpolator::create(type, startVal, endVal);
    if (!interpolator) {
        return false;
    }
    this->target = target;
    _startValue = startVal;
    _endValue = endVal;
    // By default, finishing leaves the target running.
    stopTargetWhenComplete = false;
    return true;
}

// Out of line, where the interpolator's class is complete.
CDPropertyModifier::~CDPropertyModifier() = default;

void CDPropertyModifier::modify(float t) {
    // t is not clamped below 0: negative values go straight into the interpolator's formula.
    if (t < 1.0f) {
        _setTargetProperty(interpolator->interpolate(t));
        return;
    }
    // At completion the stored end value is written, not an interpolated one, so the target lands
    // exactly on it. Stopping, when asked for, happens after this final write.
    _setTargetProperty(_endValue);
    if (stopTargetWhenComplete) {
        _stopTarget();
    }
}

// Start and end are kept both here and in the interpolator, because completion writes _endValue
// while earlier steps read the interpolator. Each setter therefore updates both.
void CDPropertyModifier::setStartValue(float startValue) {
    _startValue = startValue;
    interpolator->start = startValue;
}

void CDPropertyModifier::setEndValue(float endValue) {
    _endValue = endValue;
    interpolator->end = endValue;
}

int CDPropertyModifier::interpolationType() const {
    return interpolator->interpolationType;
}

void CDPropertyModifier::setInterpolationType(int type) {
    interpolator->interpolationType = type;
}

CDSoundSourceFader* CDSoundSourceFader::create(CDSoundSource* target, int type, float startVal,
                                               float endVal) {
    return make<CDSoundSourceFader>(target, type, startVal, endVal);
}

void CDSoundSourceFader::_setTargetProperty(float value) {
    // This cast holds only because create took a CDSoundSource. Every subclass relies on the same
    // match between create's parameter type and the stored target.
    static_cast<CDSoundSource*>(target.get())->setGain(value);
}

float CDSoundSourceFader::_getTargetProperty() {
    return static_cast<CDSoundSource*>(target.get())->gain();
}

void CDSoundSourceFader::_stopTarget() {
    static_cast<CDSoundSource*>(target.get())->stop();
}

CDSoundSourcePanner* CDSoundSourcePanner::create(CDSoundSource* target, int type, float startVal,
                                                 float endVal) {
    return make<CDSoundSourcePanner>(target, type, startVal, endVal);
}

void CDSoundSourcePanner::_setTargetProperty(float value) {
    static_cast<CDSoundSource*>(target.get())->setPan(value);
}

float CDSoundSourcePanner::_getTargetProperty() {
    return static_cast<CDSoundSource*>(target.get())->pan();
}

void CDSoundSourcePanner::_stopTarget() {
    static_cast<CDSoundSource*>(target.get())->stop();
}

CDSoundSourcePitchBender* CDSoundSourcePitchBender::create(CDSoundSource* target, int type,
                                                           float startVal, float endVal) {
    return make<CDSoundSourcePitchBender>(target, type, startVal, endVal);
}

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    static_cast<CDSoundSource*>(target.get())->setPitch(value);
}

float CDSoundSourcePitchBender::_getTargetProperty() {
    return static_cast<CDSoundSource*>(target.get())->pitch();
}

void CDSoundSourcePitchBender::_stopTarget() {
    static_cast<CDSoundSource*>(target.get())->stop();
}

CDSoundEngineFader* CDSoundEngineFader::create(CDSoundEngine* target, int type, float startVal,
                                               float endVal) {
    return make<CDSoundEngineFader>(target, type, startVal, endVal);
}

void CDSoundEngineFader::_setTargetProperty(float value) {
    static_cast<CDSoundEngine*>(target.get())->setMasterGain(value);
}

float CDSoundEngineFader::_getTargetProperty() {
    return static_cast<CDSoundEngine*>(target.get())->masterGain();
}

void CDSoundEngineFader::_stopTarget() {
    // Completing an engine fade stops every sound, not only one source.
    static_cast<CDSoundEngine*>(target.get())->stopAllSounds();
}

CDLongAudioSourceFader* CDLongAudioSourceFader::create(CDLongAudioSource* target, int type,
                                                       float startVal, float endVal) {
    return make<CDLongAudioSourceFader>(target, type, startVal, endVal);
}

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    // While the source is muted, this only stores the volume and the player stays silent.
    static_cast<CDLongAudioSource*>(target.get())->setVolume(value);
}

float CDLongAudioSourceFader::_getTargetProperty() {
    return static_cast<CDLongAudioSource*>(target.get())->volume();
}

void CDLongAudioSourceFader::_stopTarget() {
    // Pause does not set stopped_, so a later resume can continue from where the fade ended.
    static_cast<CDLongAudioSource*>(target.get())->pause();
}

}  // namespace audio
