#pragma once

#include <new>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace audio {

class CDFloatInterpolator;
class CDLongAudioSource;
class CDSoundEngine;
class CDSoundSource;

/// Moves one property of a target along an interpolator as t runs from 0 to 1; at the end it
/// sets the end value and, when asked, stops the target. The base class moves nothing; each
/// subclass names its property and how its target stops.
class CDPropertyModifier : public engine::Ref {
public:
    /// Autoreleased; retains the target.
    static CDPropertyModifier* create(engine::Ref* target, int type, float startVal, float endVal);
    ~CDPropertyModifier() override;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const;
    void setInterpolationType(int type);

    bool stopTargetWhenComplete = false;

protected:
    CDPropertyModifier() = default;
    bool init(engine::Ref* target, int type, float startVal, float endVal);

    virtual void _setTargetProperty(float value) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    /// Finishes a subclass's create.
    template <class Modifier>
    static Modifier* make(engine::Ref* target, int type, float startVal, float endVal) {
        auto* modifier = new (std::nothrow) Modifier();
        return engine::autoreleasedOrNull(
            modifier, modifier && modifier->init(target, type, startVal, endVal));
    }

    engine::RefPtr<engine::Ref> target;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    engine::RefPtr<CDFloatInterpolator> interpolator;
};

/// Fades a sound source's gain; stopping stops the source.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    static CDSoundSourceFader* create(CDSoundSource* target, int type, float startVal,
                                      float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    friend class CDPropertyModifier;
    CDSoundSourceFader() = default;
};

/// Pans a sound source; stopping stops the source.
class CDSoundSourcePanner : public CDPropertyModifier {
public:
    static CDSoundSourcePanner* create(CDSoundSource* target, int type, float startVal,
                                       float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    friend class CDPropertyModifier;
    CDSoundSourcePanner() = default;
};

/// Bends a sound source's pitch; stopping stops the source.
class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    static CDSoundSourcePitchBender* create(CDSoundSource* target, int type, float startVal,
                                            float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    friend class CDPropertyModifier;
    CDSoundSourcePitchBender() = default;
};

/// Fades a sound engine's master gain; stopping stops all its sounds.
class CDSoundEngineFader : public CDPropertyModifier {
public:
    static CDSoundEngineFader* create(CDSoundEngine* target, int type, float startVal,
                                      float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    friend class CDPropertyModifier;
    CDSoundEngineFader() = default;
};

/// Fades a long-audio source's volume; stopping pauses it.
class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    static CDLongAudioSourceFader* create(CDLongAudioSource* target, int type, float startVal,
                                          float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    friend class CDPropertyModifier;
    CDLongAudioSourceFader() = default;
};

}  // namespace audio
