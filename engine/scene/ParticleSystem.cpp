/*
 * Runs a particle emitter. It is built from a particle list file, a value map or a bare count, and
 * update emits, moves and retires particles each frame. Particles live in a calloc'd array whose
 * first _particleCount records are alive; a dead record is overwritten by the last live one, so
 * the live range stays packed. Gravity mode integrates velocity under gravity plus radial and
 * tangential accelerations, while radius mode places particles on a circle of changing radius. The
 * update is scheduled on enter and dropped on exit, and drawing goes through the
 * updateQuadWithParticle and postStep hooks.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Base64.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipUtils.h"
#include "engine/math/Mat4.h"
#include "engine/math/MathUtils.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleBatchNode.h"

namespace engine {

namespace {

// A fresh value in [-1, 1) from the C library's generator. Computed in floating point, because
// 2 × rand() overflows int.
float randomMinus1To1() {
    return static_cast<float>(2.0 * static_cast<double>(std::rand()) / 2147483648.0 - 1.0);
}

// A missing key yields the shared null value, so every reader below turns an absent key into that
// value's conversion instead of failing.
const Value& read(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : nullValue();
}

float readFloat(const ValueMap& map, const char* key) {
    return read(map, key).asFloat();
}

// Lists written by the particle designer (they carry a configuration name) store these keys as
// whole numbers.
float readWhole(const ValueMap& map, const char* key, bool whole) {
    const Value& value = read(map, key);
    return whole ? static_cast<float>(value.asInt()) : value.asFloat();
}

Color4F readColor(const ValueMap& map, const char* red, const char* green, const char* blue,
                  const char* alpha) {
    return Color4F(readFloat(map, red), readFloat(map, green), readFloat(map, blue),
                   readFloat(map, alpha));
}

// Keeps a colour channel inside [0, 1] after a random variance has been added to it, so for
// example 0.9 plus 0.3 becomes 1.
float clamp01(float value) {
    return std::min(std::max(value, 0.0f), 1.0f);
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    // The array comes from calloc in initWithTotalParticles, which is why free is used here; an
    // emitter that never allocated holds null.
    std::free(_particles);
}

std::string ParticleSystem::listName() const {
    // Used only in log messages, so an emitter built from a map still names its source.
    return _plistFile.empty() ? std::string("(dictionary)") : _plistFile;
}

// ---- initialisation ----

bool ParticleSystem::init() {
    // A bare emitter gets room for 150 particles plus the defaults set by initWithTotalParticles.
    return initWithTotalParticles(150);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    // _plistFile is set before the checks so that listName can report it; an empty resolved path
    // is treated as a file that was not found.
    _plistFile = files != nullptr ? files->resolveFullPath(plistFile) : std::string();
    if (_plistFile.empty()) {
        logMessage("ParticleSystem: particle list \"%s\" not found", plistFile.c_str());
        return false;
    }
    // An empty map covers both a read failure and a file with no entries, and neither can
    // configure an emitter.
    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
        logMessage("ParticleSystem: particle list %s is unreadable or empty", _plistFile.c_str());
        return false;
    }
    // Texture names in the list are relative to the folder the list was named in.
    const size_t slash = plistFile.rfind('/');
    const std::string dirname =
        slash != std::string::npos ? plistFile.substr(0, slash + 1) : std::string();
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname) {
    // This call resets the array and the defaults first, so every field read below overwrites
    // them. A maxParticles outside 0 to kMaxParticles makes it fail before anything changes.
    if (!initWithTotalParticles(read(dictionary, "maxParticles").asInt())) {
        return false;
    }

    _configName = read(dictionary, "configName").asString();
    // A list with a configuration name switches the radius keys and the source blend factor to
    // whole-number reading.
    const bool designed = !_configName.empty();

    _angle = readFloat(dictionary, "angle");
    _angleVar = readFloat(dictionary, "angleVariance");
    _duration = readFloat(dictionary, "duration");
    // Designer lists read the source factor as a float and pass it through saturatingTruncate;
    // other lists read it as an int. The destination factor is always read as an int.
    _blendFunc.src =
        static_cast<GLenum>(designed ? saturatingTruncate(readFloat(dictionary, "blendFuncSource"))
                                     : read(dictionary, "blendFuncSource").asInt());
    _blendFunc.dst = static_cast<GLenum>(read(dictionary, "blendFuncDestination").asInt());

    _startColor = readColor(dictionary, "startColorRed", "startColorGreen", "startColorBlue",
                            "startColorAlpha");
    _startColorVar = readColor(dictionary, "startColorVarianceRed", "startColorVarianceGreen",
                               "startColorVarianceBlue", "startColorVarianceAlpha");
    _endColor = readColor(dictionary, "finishColorRed", "finishColorGreen", "finishColorBlue",
                          "finishColorAlpha");
    _endColorVar = readColor(dictionary, "finishColorVarianceRed", "finishColorVarianceGreen",
                             "finishColorVarianceBlue", "finishColorVarianceAlpha");

    _startSize = readFloat(dictionary, "startParticleSize");
    _startSizeVar = readFloat(dictionary, "startParticleSizeVariance");
    _endSize = readFloat(dictionary, "finishParticleSize");
    _endSizeVar = readFloat(dictionary, "finishParticleSizeVariance");

    // The list places the emitter node itself.
    setPosition(
        Vec2(readFloat(dictionary, "sourcePositionx"), readFloat(dictionary, "sourcePositiony")));
    _posVar.x = readFloat(dictionary, "sourcePositionVariancex");
    _posVar.y = readFloat(dictionary, "sourcePositionVariancey");

    _startSpin = readFloat(dictionary, "rotationStart");
    _startSpinVar = readFloat(dictionary, "rotationStartVariance");
    _endSpin = readFloat(dictionary, "rotationEnd");
    _endSpinVar = readFloat(dictionary, "rotationEndVariance");

    const int emitterType = read(dictionary, "emitterType").asInt();
    // Only the values 0 and 1 are cast into EmitterMode; any other value ends initialisation with
    // a failure.
    if (emitterType != 0 && emitterType != 1) {
        logMessage("ParticleSystem: particle list %s has the unknown emitter type %d",
                   listName().c_str(), emitterType);
        return false;
    }
    _emitterMode = static_cast<EmitterMode>(emitterType);

    // Only the active mode's block is filled. The other block keeps whatever it held before,
    // because initWithTotalParticles does not clear _modeA or _modeB.
    if (_emitterMode == EmitterMode::GRAVITY) {
        _modeA.gravity.x = readFloat(dictionary, "gravityx");
        _modeA.gravity.y = readFloat(dictionary, "gravityy");
        _modeA.speed = readFloat(dictionary, "speed");
        _modeA.speedVar = readFloat(dictionary, "speedVariance");
        _modeA.radialAccel = readFloat(dictionary, "radialAcceleration");
        _modeA.radialAccelVar = readFloat(dictionary, "radialAccelVariance");
        _modeA.tangentialAccel = readFloat(dictionary, "tangentialAcceleration");
        _modeA.tangentialAccelVar = readFloat(dictionary, "tangentialAccelVariance");
        _modeA.rotationIsDir = read(dictionary, "rotationIsDir").asBool();
    } else {
        // maxRadius becomes the start radius and minRadius the end radius, so particles spiral
        // inward when max exceeds min.
        _modeB.startRadius = readWhole(dictionary, "maxRadius", designed);
        _modeB.startRadiusVar = readFloat(dictionary, "maxRadiusVariance");
        _modeB.endRadius = readWhole(dictionary, "minRadius", designed);
        _modeB.endRadiusVar = readFloat(dictionary, "minRadiusVariance");
        _modeB.rotatePerSecond = readWhole(dictionary, "rotatePerSecond", designed);
        _modeB.rotatePerSecondVar = readFloat(dictionary, "rotatePerSecondVariance");
    }

    _life = readFloat(dictionary, "particleLifespan");
    _lifeVar = readFloat(dictionary, "particleLifespanVariance");
    // Emits one full set of particles per lifespan: 150 particles with a 2-second life gives 75
    // per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // With a batch node, no texture is loaded here and opacity-modify is left unchanged.
    if (_batchNode == nullptr) {
        _opacityModifyRGB = false;
        if (!loadTexture(dictionary, dirname)) {
            return false;
        }
    }

    const auto flipped = dictionary.find("yCoordFlipped");
    // An absent key counts as 1; update multiplies each particle's per-frame motion by this value.
    _yCoordFlipped = flipped != dictionary.end() ? flipped->second.asInt() : 1;
    return true;
}

bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname) {
    std::string textureName = read(dictionary, "textureFileName").asString();
    // The list folder "fx/" with "art/spark.png" gives "fx/spark.png", and with a bare "spark.png"
    // also gives "fx/spark.png". When the list has no folder, the name is kept as written.
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        // A name with a folder of its own is taken from the list's folder when that differs.
        const std::string textureDir = textureName.substr(0, slash + 1);
        if (!dirname.empty() && textureDir != dirname) {
            textureName = dirname + textureName.substr(slash + 1);
        }
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }

    // A named file is tried through the texture cache first; the embedded image data is used only
    // when that yields nothing.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = nullptr;
    if (!textureName.empty() && cache != nullptr) {
        // A missing file is expected here (the list may embed its image): no pop-up for it.
        FileUtils* files = FileUtils::getInstance();
        // The earlier pop-up setting is restored afterwards, so this load does not change it for
        // later callers.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
    }
    if (texture != nullptr) {
        setTexture(texture);
        return true;
    }

    const auto embedded = dictionary.find("textureImageData");
    // Having neither a loadable file nor embedded data is not an error: the emitter is simply left
    // without a texture.
    if (embedded == dictionary.end()) {
        return true;
    }
    const std::string text = embedded->second.asString();
    if (text.empty()) {
        return true;
    }

    unsigned char* decoded = nullptr;
    // A null output buffer signals failure, and the returned length is used only after a buffer
    // was produced.
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (decoded == nullptr) {
        logMessage("ParticleSystem: the embedded texture of %s is not Base64", listName().c_str());
        return false;
    }
    unsigned char* inflated = nullptr;
    const size_t inflatedLength =
        ZipUtils::inflateMemory(decoded, static_cast<size_t>(decodedLength), &inflated);
    // Each buffer is freed as soon as the next stage has consumed it, whether that stage succeeded
    // or not, so no return path below still owns it.
    std::free(decoded);
    if (inflated == nullptr) {
        logMessage("ParticleSystem: the embedded texture of %s does not inflate",
                   listName().c_str());
        return false;
    }
    const auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
    const bool decodedImage =
        image && image->initWithImageData(inflated, static_cast<ssize_t>(inflatedLength));
    std::free(inflated);
    if (!decodedImage) {
        logMessage("ParticleSystem: the embedded texture of %s is no image", listName().c_str());
        return false;
    }

    // Every list without a texture name would share the key "": the list's own path keys it.
    const std::string key = !textureName.empty() ? textureName : _plistFile;
    if (!key.empty() && cache != nullptr) {
        texture = cache->addImageWithKey(image.get(), key);
    } else {
        // Nothing names the image: it becomes this emitter's texture alone.
        texture = new (std::nothrow) Texture2D();
        texture =
            autoreleasedOrNull(texture, texture != nullptr && texture->initWithImage(image.get()));
    }
    if (texture == nullptr) {
        logMessage("ParticleSystem: the embedded texture of %s does not become a texture",
                   listName().c_str());
        return false;
    }
    setTexture(texture);
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // A refusal here leaves the previous array, count and settings untouched, because nothing has
    // been changed yet.
    if (numberOfParticles < 0 || numberOfParticles > kMaxParticles) {
        logMessage("ParticleSystem: %d particles refused for %s; an emitter holds 0 to %d",
                   numberOfParticles, listName().c_str(), kMaxParticles);
        return false;
    }
    _totalParticles = numberOfParticles;

    // Any earlier array is freed and the live count reset, so re-initialising drops all existing
    // particles.
    std::free(_particles);
    _particles = nullptr;
    _particleCount = 0;
    _allocatedParticles = 0;
    // Zero particles is accepted and leaves _particles null; every loop over the array is then
    // bounded by a count of 0.
    if (numberOfParticles > 0) {
        _particles = static_cast<Particle*>(
            std::calloc(static_cast<size_t>(numberOfParticles), sizeof(Particle)));
        if (_particles == nullptr) {
            logMessage("ParticleSystem: no memory for %d particles of %s", numberOfParticles,
                       listName().c_str());
            // After a failed allocation the emitter holds no particles, so addParticle refuses
            // every call and update has nothing to step.
            _totalParticles = 0;
            return false;
        }
    }
    _allocatedParticles = numberOfParticles;

    // Each record starts with the atlas slot equal to its index, so particle i draws into quad i
    // of this emitter's range in the batch node.
    if (_batchNode != nullptr) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particles[i].atlasIndex = static_cast<uint32_t>(i);
        }
    }
    // Defaults for a bare emitter; initWithDictionary later overwrites the blend function and the
    // emitter mode from the list.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = ParticlePositionType::FREE;
    _emitterMode = EmitterMode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

// ---- particles ----

bool ParticleSystem::addParticle() {
    // Both bounds are checked so that a birth never writes past the allocated array, whatever the
    // current total is.
    if (_particleCount >= _totalParticles || _particleCount >= _allocatedParticles) {
        return false;
    }
    // The new particle goes at the end of the packed live range.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(Particle* particle) {
    // The draws come in a fixed order, so that a seeded generator gives the same particles.
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    particle->position.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    particle->position.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    // Every per-second delta below divides the start-to-end change by this lifetime, so each value
    // reaches its end as the particle dies. For example, alpha going from 1 to 0 over 2 s gives
    // -0.5 per second.
    const float life = particle->timeToLive;
    particle->color = start;
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    particle->size = startSize;
    // An end size of -1 keeps the start size for the whole life, and no end-size draw is made in
    // that case.
    if (_endSize == -1.0f) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // Any other position type leaves startPosition as it was; update does not read it for that
    // type.
    if (_positionType == ParticlePositionType::FREE) {
        particle->startPosition = convertToWorldSpace(Vec2());
    } else if (_positionType == ParticlePositionType::RELATIVE) {
        particle->startPosition = _position;
    }

    // Converted to radians once: gravity mode uses it as the launch direction and radius mode as
    // the starting angle on the circle.
    const float angle = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == EmitterMode::GRAVITY) {
        const float speed = _modeA.speed + _modeA.speedVar * randomMinus1To1();
        // An angle of 90 degrees with speed 100 gives a direction of about (0, 100).
        particle->direction = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        particle->radialAccel = _modeA.radialAccel + _modeA.radialAccelVar * randomMinus1To1();
        particle->tangentialAccel =
            _modeA.tangentialAccel + _modeA.tangentialAccelVar * randomMinus1To1();
        if (_modeA.rotationIsDir) {
            // Faces the particle along its launch velocity: a direction of (0, 100) gives an atan2
            // of 90 degrees, stored as -90.
            particle->rotation =
                std::atan2(particle->direction.y, particle->direction.x) * -kRadiansToDegrees;
        }
    } else {
        particle->radius = _modeB.startRadius + _modeB.startRadiusVar * randomMinus1To1();
        // Drawn even for a constant radius, so that the later draws stay in step.
        const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * randomMinus1To1();
        particle->deltaRadius =
            _modeB.endRadius == -1.0f ? 0.0f : (endRadius - particle->radius) / life;
        particle->angle = angle;
        particle->angularSpeed =
            (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * randomMinus1To1()) *
            kDegreesToRadians;
    }
}

void ParticleSystem::resetSystem() {
    // Live particles are not removed here: setting their life to 0 lets the next update retire
    // each one, and emission restarts from an elapsed time of 0.
    _isActive = true;
    _elapsed = 0.0f;
    for (int i = 0; i < _particleCount; ++i) {
        _particles[i].timeToLive = 0.0f;
    }
}

// ---- lifecycle ----

void ParticleSystem::onEnter() {
    // Before the base's call, as the node is not running yet: the update waits paused until the
    // base resumes the node, and a callback of the entry that takes the emitter out with cleanup
    // drops it.
    scheduleUpdateWithPriority(1);
    Node::onEnter();
}

void ParticleSystem::onExit() {
    // Dropped before the base's exit, so no further update runs for a node that has left the
    // scene.
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::updateWithNoTime() {
    // One step with zero elapsed time: no particle ages, but already dead records are retired, any
    // time already banked can still emit, and the quads are refreshed through the hooks.
    update(0.0f);
}

void ParticleSystem::update(float dt) {
    if (_isActive && _emissionRate != 0.0f) {
        // Seconds between births: an emission rate of 50 gives 0.02 s.
        const float rate = 1.0f / _emissionRate;
        // A full emitter does not bank time for a burst once particles die.
        if (_particleCount < _totalParticles) {
            _emitCounter += dt;
        }
        // Several particles can be born in one frame. A 0.05 s step at 0.02 s each emits two and
        // carries 0.01 s to the next frame.
        while (_particleCount < _totalParticles && _emitCounter > rate) {
            addParticle();
            _emitCounter -= rate;
        }
        _elapsed += dt;
        // A duration of -1 emits forever. Otherwise emission stops once the elapsed time passes
        // the duration, while live particles keep moving until they die.
        if (_duration != -1.0f && _duration < _elapsed) {
            _isActive = false;
            _elapsed = _duration;
            _emitCounter = 0.0f;
        }
    }

    _particleIdx = 0;
    // Stays at (0, 0) for a position type other than FREE and RELATIVE, which never reads it.
    Vec2 currentPosition;
    Mat4 worldToNode;
    if (_positionType == ParticlePositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2());
        // Once per update: every particle goes through the same matrix.
        worldToNode = getWorldToNodeTransform();
    } else if (_positionType == ParticlePositionType::RELATIVE) {
        currentPosition = _position;
    }
    const auto flip = static_cast<float>(_yCoordFlipped);

    while (_particleIdx < _particleCount) {
        Particle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;

        if (p->timeToLive > 0.0f) {
            if (_emitterMode == EmitterMode::GRAVITY) {
                Vec2 radial;
                // A particle exactly at the origin gets no radial direction, so both its radial
                // and tangential accelerations are zero instead of normalising a zero vector.
                if (p->position.x != 0.0f || p->position.y != 0.0f) {
                    radial = p->position.getNormalized();
                }
                // The radial direction turned a quarter turn counter-clockwise: radial (1, 0)
                // gives tangential (0, 1).
                const Vec2 tangential(-radial.y, radial.x);
                const Vec2 acceleration(_modeA.gravity.x + radial.x * p->radialAccel +
                                            tangential.x * p->tangentialAccel,
                                        _modeA.gravity.y + radial.y * p->radialAccel +
                                            tangential.y * p->tangentialAccel);
                p->direction.x += acceleration.x * dt;
                p->direction.y += acceleration.y * dt;
                // Velocity is updated before position, so this step's acceleration already moves
                // the particle in the same frame.
                p->position.x += p->direction.x * dt * flip;
                p->position.y += p->direction.y * dt * flip;
            } else {
                p->angle += p->angularSpeed * dt;
                p->radius += p->deltaRadius * dt;
                // Radius mode recomputes the position from angle and radius each frame instead of
                // integrating it; the minus signs put angle 0 at (-radius, 0).
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius * flip;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            // Size is clamped at 0 so a shrinking particle never gets a negative size; colour is
            // not clamped here.
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            // The record keeps its own position: the radial and tangential terms need it.
            Vec2 newPosition;
            // FREE keeps a particle where it was born in the world. The emitter's movement since
            // that birth, measured in node space through worldToNode, is subtracted, so an emitter
            // that has moved 10 units right draws the particle 10 units further left in its own
            // space.
            if (_positionType == ParticlePositionType::FREE) {
                Vec3 current;
                worldToNode.transformVector(currentPosition.x, currentPosition.y, 0.0f, 1.0f,
                                            &current);
                Vec3 start;
                worldToNode.transformVector(p->startPosition.x, p->startPosition.y, 0.0f, 1.0f,
                                            &start);
                newPosition = Vec2(p->position.x - (current.x - start.x),
                                   p->position.y - (current.y - start.y));
            } else if (_positionType == ParticlePositionType::RELATIVE) {
                // RELATIVE applies the same correction using the node position directly, without
                // converting through world space.
                newPosition = Vec2(p->position.x - (currentPosition.x - p->startPosition.x),
                                   p->position.y - (currentPosition.y - p->startPosition.y));
            } else {
                // Any other position type draws the particle where its record says, so it moves
                // along with the emitter.
                newPosition = p->position;
            }
            // A batch node draws in its own space, without this node's transform.
            if (_batchNode != nullptr) {
                newPosition.x += _position.x;
                newPosition.y += _position.y;
            }
            updateQuadWithParticle(p, newPosition);
            ++_particleIdx;
        } else {
            // The last live record fills the gap; the index stays, so it is updated in this pass.
            const uint32_t deadAtlasIndex = p->atlasIndex;
            const int last = _particleCount - 1;
            if (_particleIdx != last) {
                // With 5 live particles and slot 1 dead, record 4 moves into slot 1 and the count
                // drops to 4.
                _particles[_particleIdx] = _particles[last];
            }
            if (_batchNode != nullptr) {
                // _atlasIndex is where this emitter's range begins in the batch node's atlas; the
                // dead particle's quad sits at that offset plus its own slot.
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(deadAtlasIndex));
                // The moved particle keeps drawing into its own quad; the freed slot takes the
                // hidden one, so the next particle born there shows it again.
                _particles[last].atlasIndex = deadAtlasIndex;
            }
            --_particleCount;
        }
    }
    _transformSystemDirty = false;

    // Stopped with no particle left, whichever came last: an emitter that stops with none alive
    // leaves as well. The scheduler holds the emitter through its update, so the update of a
    // subclass may go on after this.
    if (_isAutoRemoveOnFinish && !_isActive && _particleCount == 0) {
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    } else if (_visible && _batchNode == nullptr) {
        // Skipped when a batch node is set, and for an invisible emitter.
        postStep();
    }
}

// Does nothing here; update calls it once per live particle, with the position at which that
// particle should be drawn.
void ParticleSystem::updateQuadWithParticle(Particle*, const Vec2&) {}

// Does nothing here; update calls it once after stepping all particles of a visible emitter that
// has no batch node.
void ParticleSystem::postStep() {}

// ---- transform setters ----

void ParticleSystem::setScale(float scale) {
    // Flags the emitter's transform as changed before the node applies the new scale; update
    // clears the flag after its next pass.
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setScaleX(float scaleX) {
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

// ---- texture and blending ----

Texture2D* ParticleSystem::getTexture() const {
    return _texture.get();
}

void ParticleSystem::setTexture(Texture2D* texture) {
    // Setting the same texture again leaves the blend function as it is.
    if (_texture == texture) {
        return;
    }
    _texture = texture;
    // The blend function depends on whether the new texture has premultiplied alpha, so it is
    // re-derived here.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

const BlendFunc& ParticleSystem::getBlendFunc() const {
    return _blendFunc;
}

void ParticleSystem::updateBlendFunc() {
    // Without a texture nothing is decided, and _opacityModifyRGB keeps its value.
    if (_texture == nullptr) {
        return;
    }
    _opacityModifyRGB = false;
    // Only the premultiplied default is adjusted. On a premultiplied texture it stays and turns
    // opacity-modify on; on a plain texture it becomes non-premultiplied blending. Any other blend
    // function is kept, with opacity-modify off.
    if (_blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src &&
        _blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const {
    // Additive here means a source factor of source alpha and a destination factor of one.
    return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // This assigns directly and never calls updateBlendFunc, so _opacityModifyRGB keeps its
    // earlier value.
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::setOpacityModifyRGB(bool opacityModifyRGB) {
    _opacityModifyRGB = opacityModifyRGB;
}

bool ParticleSystem::isOpacityModifyRGB() const {
    return _opacityModifyRGB;
}

// ---- accessors ----

bool ParticleSystem::isAutoRemoveOnFinish() const {
    return _isAutoRemoveOnFinish;
}

void ParticleSystem::setAutoRemoveOnFinish(bool autoRemoveOnFinish) {
    _isAutoRemoveOnFinish = autoRemoveOnFinish;
}

// The gravity-mode fields can be read and written in either mode, but update and initParticle use
// them only while the emitter is in gravity mode.
const Vec2& ParticleSystem::getGravity() const {
    return _modeA.gravity;
}
void ParticleSystem::setGravity(const Vec2& gravity) {
    _modeA.gravity = gravity;
}
float ParticleSystem::getSpeed() const {
    return _modeA.speed;
}
void ParticleSystem::setSpeed(float speed) {
    _modeA.speed = speed;
}
float ParticleSystem::getSpeedVar() const {
    return _modeA.speedVar;
}
void ParticleSystem::setSpeedVar(float speedVar) {
    _modeA.speedVar = speedVar;
}
float ParticleSystem::getTangentialAccel() const {
    return _modeA.tangentialAccel;
}
void ParticleSystem::setTangentialAccel(float tangentialAccel) {
    _modeA.tangentialAccel = tangentialAccel;
}
float ParticleSystem::getTangentialAccelVar() const {
    return _modeA.tangentialAccelVar;
}
void ParticleSystem::setTangentialAccelVar(float tangentialAccelVar) {
    _modeA.tangentialAccelVar = tangentialAccelVar;
}
float ParticleSystem::getRadialAccel() const {
    return _modeA.radialAccel;
}
void ParticleSystem::setRadialAccel(float radialAccel) {
    _modeA.radialAccel = radialAccel;
}
float ParticleSystem::getRadialAccelVar() const {
    return _modeA.radialAccelVar;
}
void ParticleSystem::setRadialAccelVar(float radialAccelVar) {
    _modeA.radialAccelVar = radialAccelVar;
}
bool ParticleSystem::getRotationIsDir() const {
    return _modeA.rotationIsDir;
}
void ParticleSystem::setRotationIsDir(bool rotationIsDir) {
    _modeA.rotationIsDir = rotationIsDir;
}

// The radius-mode fields likewise work in either mode; initParticle reads them only for particles
// born in radius mode after the change.
float ParticleSystem::getStartRadius() const {
    return _modeB.startRadius;
}
void ParticleSystem::setStartRadius(float startRadius) {
    _modeB.startRadius = startRadius;
}
float ParticleSystem::getStartRadiusVar() const {
    return _modeB.startRadiusVar;
}
void ParticleSystem::setStartRadiusVar(float startRadiusVar) {
    _modeB.startRadiusVar = startRadiusVar;
}
float ParticleSystem::getEndRadius() const {
    return _modeB.endRadius;
}
void ParticleSystem::setEndRadius(float endRadius) {
    _modeB.endRadius = endRadius;
}
float ParticleSystem::getEndRadiusVar() const {
    return _modeB.endRadiusVar;
}
void ParticleSystem::setEndRadiusVar(float endRadiusVar) {
    _modeB.endRadiusVar = endRadiusVar;
}
float ParticleSystem::getRotatePerSecond() const {
    return _modeB.rotatePerSecond;
}
// Stored in degrees per second; initParticle converts the value to radians at each birth, so 180
// becomes about 3.14 rad/s, and only particles born later see a change.
void ParticleSystem::setRotatePerSecond(float degrees) {
    _modeB.rotatePerSecond = degrees;
}
float ParticleSystem::getRotatePerSecondVar() const {
    return _modeB.rotatePerSecondVar;
}
void ParticleSystem::setRotatePerSecondVar(float degrees) {
    _modeB.rotatePerSecondVar = degrees;
}

bool ParticleSystem::isActive() const {
    return _isActive;
}

ParticleBatchNode* ParticleSystem::getBatchNode() const {
    return _batchNode;
}

// Attaching a batch node resets each record's atlas slot to its index; detaching leaves the slots
// as they were, and update reads them only while a batch node is set.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particles[i].atlasIndex = static_cast<uint32_t>(i);
        }
    }
}

int ParticleSystem::getTotalParticles() const {
    return _totalParticles;
}

void ParticleSystem::setTotalParticles(int totalParticles) {
    // The particle array does not grow here: more would be written than it holds.
    if (totalParticles < 0 || totalParticles > _allocatedParticles) {
        logMessage("ParticleSystem: %d particles refused for %s; it has room for 0 to %d",
                   totalParticles, listName().c_str(), _allocatedParticles);
        return;
    }
    // A total below the live count leaves the extra particles alive until they die, since
    // addParticle refuses while the count is at or above the total. _emissionRate is not
    // recomputed from the new total.
    _totalParticles = totalParticles;
}

}  // namespace engine
