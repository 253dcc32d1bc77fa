#pragma once

#include <cstdint>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/core/TextureProtocol.h"
#include "engine/core/Value.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

namespace engine {

class ParticleBatchNode;
class Texture2D;

/// How particles move: pushed by gravity with radial and tangential acceleration, or turning
/// about the emitter at a changing radius.
enum class EmitterMode {
    GRAVITY = 0,
    RADIUS = 1,
};

/// Where particles live while the emitter moves.
enum class ParticlePositionType {
    /// They stay where they were emitted in the world.
    FREE = 0,
    /// They follow the emitter's position in its parent, not its parent's transform.
    RELATIVE = 1,
    /// They move with the emitter.
    GROUPED = 2,
};

/// One particle: 26 four-byte values, kept packed in the emitter's array.
struct Particle {
    /// Relative to the emitter.
    Vec2 position;
    /// The emitter's position at emission: world position for FREE, node position for RELATIVE.
    Vec2 startPosition;
    Color4F color;
    /// Change per second.
    Color4F deltaColor;
    /// Points.
    float size;
    float deltaSize;
    /// Degrees.
    float rotation;
    float deltaRotation;
    /// Seconds left.
    float timeToLive;
    /// The quad within a particle batch node.
    uint32_t atlasIndex;

    // Gravity mode.
    /// Velocity, points per second.
    Vec2 direction;
    float radialAccel;
    float tangentialAccel;

    // Radius mode.
    /// Radians.
    float angle;
    /// Radians per second.
    float angularSpeed;
    float radius;
    float deltaRadius;
};

static_assert(sizeof(Particle) == 104, "a particle is 26 four-byte values");

/// The emitter node: spawns particles at its emission rate, gives each a life and random start
/// and end values within the configured variances, moves them every frame in gravity or radius
/// mode, interpolates their colour, size and spin, retires the dead ones, and hands each live
/// particle to its drawing subclass. Described by particle property lists.
class ParticleSystem : public Node, public TextureProtocol {
public:
    /// The most particles an emitter holds: its quads are addressed by 16-bit indices, four
    /// vertices each.
    static constexpr int kMaxParticles = 16384;

    ~ParticleSystem() override;

    /// initWithTotalParticles(150).
    bool init() override;
    /// Reads the particle property list and initialises the emitter from it; false, with a log
    /// line naming the list, when it cannot be found or read or does not describe an emitter.
    virtual bool initWithFile(const std::string& plistFile);
    /// The emitter of the map; texture names are taken relative to `dirname` (ending in "/", or
    /// empty). False when the map does not describe an emitter or its embedded texture does not
    /// decode.
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    /// False when the emitter is full; else the next particle is born.
    bool addParticle();
    /// Emits again from the start; the live particles die at the next update.
    void resetSystem();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // The transform setters tell the drawing that the emitter's transform changed.
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setRotation(float rotation) override;

    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

    /// Writes the particle's quad at the drawing position; nothing here.
    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);
    /// Hands the quads written during an update to GL; nothing here.
    virtual void postStep();
    /// update(0).
    virtual void updateWithNoTime();
    virtual bool isAutoRemoveOnFinish() const;
    /// An emitter set to remove itself leaves its parent, with cleanup, in the update in which it
    /// has stopped and has no particle left, whichever comes last.
    virtual void setAutoRemoveOnFinish(bool autoRemoveOnFinish);

    // Gravity mode.
    virtual const Vec2& getGravity() const;
    virtual void setGravity(const Vec2& gravity);
    virtual float getSpeed() const;
    virtual void setSpeed(float speed);
    virtual float getSpeedVar() const;
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel() const;
    virtual void setTangentialAccel(float tangentialAccel);
    virtual float getTangentialAccelVar() const;
    virtual void setTangentialAccelVar(float tangentialAccelVar);
    virtual float getRadialAccel() const;
    virtual void setRadialAccel(float radialAccel);
    virtual float getRadialAccelVar() const;
    virtual void setRadialAccelVar(float radialAccelVar);
    virtual bool getRotationIsDir() const;
    virtual void setRotationIsDir(bool rotationIsDir);

    // Radius mode.
    virtual float getStartRadius() const;
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar() const;
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius() const;
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar() const;
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond() const;
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar() const;
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isActive() const;
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const;
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const;
    /// Negative counts, counts above kMaxParticles and counts above the room of the arrays are
    /// ignored with a log line.
    virtual void setTotalParticles(int totalParticles);

    Texture2D* getTexture() const override;
    /// Retains the new texture, releases the old one, and fits the blend function to it.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    /// Particles only while the emitter is not running update; false for a bad count.
    virtual bool initWithTotalParticles(int numberOfParticles);
    /// With a texture: premultiplied textures make the opacity modify the colour, others switch
    /// the default blend function to non-premultiplied alpha.
    virtual void updateBlendFunc();

    /// Live particles.
    int getParticleCount() const { return _particleCount; }
    /// The live particles, packed at the front of the array.
    const Particle* getParticles() const { return _particles; }
    float getEmissionRate() const { return _emissionRate; }
    float getEmitCounter() const { return _emitCounter; }
    float getElapsed() const { return _elapsed; }
    float getDuration() const { return _duration; }
    EmitterMode getEmitterMode() const { return _emitterMode; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    ParticlePositionType getPositionType() const { return _positionType; }
    void setPositionType(ParticlePositionType type) { _positionType = type; }
    /// Where new particles start, relative to the emitter's position.
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    /// How far, each way, a new particle's start may stray from the source position.
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& variance) { _posVar = variance; }
    /// The full path of the list the emitter was made from.
    const std::string& getResourceFile() const { return _plistFile; }

protected:
    ParticleSystem();

    /// Initialises the particle record with fresh random values.
    void initParticle(Particle* particle);
    /// The name of the list in log lines.
    std::string listName() const;
    /// Loads the texture the list names or embeds; false when embedded data does not decode.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);

    bool _isBlendAdditive = false;
    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;

    struct GravityMode {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;

    struct RadiusMode {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        /// -1 keeps the radius constant.
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        /// Degrees.
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;

    /// calloc'd room for the allocated particles; null for none.
    Particle* _particles = nullptr;
    std::string _configName;
    float _emitCounter = 0.0f;
    /// Particles updated so far in this frame.
    int _particleIdx = 0;
    /// Not retained.
    ParticleBatchNode* _batchNode = nullptr;
    /// The first quad of this emitter in a batch node.
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    /// Seconds; -1 emits for ever.
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    /// Degrees.
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    EmitterMode _emitterMode = EmitterMode::GRAVITY;
    /// Points; an end size of -1 keeps the start size.
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    /// Degrees.
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    /// Particles per second.
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    /// 1, or -1 to mirror the motion.
    int _yCoordFlipped = 1;
    ParticlePositionType _positionType = ParticlePositionType::FREE;
};

}  // namespace engine
