#include "engine/scene/MotionStreak.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/LineStrip.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

namespace {

// Points are recorded at most once a frame at 60 frames per second.
constexpr float kPointsPerSecond = 60.0f;
// The most points a streak may keep (about 4.6 hours of fade); beyond it the arrays would run to
// gigabytes.
constexpr float kMostPoints = 1 << 20;

template <class T>
T* allocateArray(unsigned int count) {
    return static_cast<T*>(std::malloc(sizeof(T) * static_cast<std::size_t>(count)));
}

}  // namespace

MotionStreak::MotionStreak() {
    // Bound once: the queued command then carries nothing that would need the heap.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

MotionStreak::~MotionStreak() {
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    MotionStreak* streak = new (std::nothrow) MotionStreak();
    return autoreleasedOrNull(
        streak, streak != nullptr && streak->initWithFade(fade, minSeg, stroke, color, path));
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
    TextureCache* cache = _director->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(path) : nullptr;
    if (texture == nullptr) {
        logMessage("MotionStreak: the texture '%s' cannot be loaded", path.c_str());
        return false;
    }
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture) {
    // The point count comes from the fade, and its inverse ages the points every frame.
    if (!std::isfinite(fade) || fade <= 0.0f || fade * kPointsPerSecond > kMostPoints) {
        logMessage("MotionStreak: a fade of %g seconds cannot be drawn", static_cast<double>(fade));
        return false;
    }

    Node::setPosition(Vec2(0.0f, 0.0f));
    setAnchorPoint(Vec2(0.0f, 0.0f));
    setIgnoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2(0.0f, 0.0f);
    _fastMode = true;

    _minSeg = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;

    // A streak is initialised once; the arrays of an earlier call are let go all the same.
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _maxPoints = static_cast<unsigned int>(static_cast<int>(fade * kPointsPerSecond) + 2);
    _nuPoints = 0;
    _previousNuPoints = 0;
    _pointState = allocateArray<float>(_maxPoints);
    _pointVertexes = allocateArray<Vec2>(_maxPoints);
    _vertices = allocateArray<Vec2>(_maxPoints * 2);
    _colorPointer = allocateArray<GLubyte>(_maxPoints * 8);
    _texCoords = allocateArray<Tex2F>(_maxPoints * 2);
    if (_pointState == nullptr || _pointVertexes == nullptr || _vertices == nullptr ||
        _colorPointer == nullptr || _texCoords == nullptr) {
        logMessage("MotionStreak: no memory for %u points", _maxPoints);
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// ---- the head position ----

void MotionStreak::setHead(float x, float y) {
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

void MotionStreak::setPosition(const Vec2& position) {
    setHead(position.x, position.y);
}

void MotionStreak::setPosition(float x, float y) {
    setHead(x, y);
}

const Vec2& MotionStreak::getPosition() const {
    return _positionR;
}

void MotionStreak::getPosition(float* x, float* y) const {
    if (x != nullptr) {
        *x = _positionR.x;
    }
    if (y != nullptr) {
        *y = _positionR.y;
    }
}

void MotionStreak::setPositionX(float x) {
    setHead(x, _positionR.y);
}

float MotionStreak::getPositionX() const {
    return _positionR.x;
}

void MotionStreak::setPositionY(float y) {
    setHead(_positionR.x, y);
}

float MotionStreak::getPositionY() const {
    return _positionR.y;
}

Vec3 MotionStreak::getPosition3D() const {
    return Vec3(_positionR.x, _positionR.y, getPositionZ());
}

// ---- opacity and texture ----

GLubyte MotionStreak::getOpacity() const {
    return 0;
}

void MotionStreak::setOpacity(GLubyte) {}

void MotionStreak::setOpacityModifyRGB(bool) {}

bool MotionStreak::isOpacityModifyRGB() const {
    return false;
}

void MotionStreak::setTexture(Texture2D* texture) {
    _texture = texture;
}

// ---- per frame ----

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized) {
        return;
    }

    const float age = delta * _fadeDelta;
    const unsigned int count = _nuPoints;

    // Every point ages by the same amount, and its alpha (both colours' byte 3) becomes its
    // remaining life. Points are added in order with a full life, so the dead ones are normally
    // the oldest, at the front.
    bool anyDead = false;
    for (unsigned int i = 0; i < count; ++i) {
        const float state = _pointState[i] - age;
        _pointState[i] = state;
        anyDead |= state <= 0.0f;
        // A dead point's bytes are dropped below; the clamp keeps its conversion defined.
        const auto alpha = static_cast<GLubyte>((state > 0.0f ? state : 0.0f) * 255.0f);
        _colorPointer[i * 8 + 3] = alpha;
        _colorPointer[i * 8 + 7] = alpha;
    }
    if (!anyDead) {
        _nuPoints = count;
    } else {
        unsigned int leadingDead = 0;
        while (leadingDead < count && _pointState[leadingDead] <= 0.0f) {
            ++leadingDead;
        }
        bool deadAmongLive = false;
        for (unsigned int i = leadingDead; i < count; ++i) {
            deadAmongLive |= _pointState[i] <= 0.0f;
        }
        // The live points move down over the dead ones with their state, position, edge pair and
        // colours; the texture coordinates stay, rebuilt below when the count changes.
        if (!deadAmongLive) {
            const std::size_t live = count - leadingDead;
            std::memmove(_pointState, _pointState + leadingDead, live * sizeof(float));
            std::memmove(_pointVertexes, _pointVertexes + leadingDead, live * sizeof(Vec2));
            std::memmove(_vertices, _vertices + leadingDead * 2, live * 2 * sizeof(Vec2));
            std::memmove(_colorPointer, _colorPointer + leadingDead * 8, live * 8);
            _nuPoints = static_cast<unsigned int>(live);
        } else {
            // The same, point by point, past dead points anywhere.
            unsigned int dead = 0;
            for (unsigned int i = 0; i < count; ++i) {
                if (_pointState[i] <= 0.0f) {
                    ++dead;
                    continue;
                }
                if (dead > 0) {
                    const unsigned int to = i - dead;
                    _pointState[to] = _pointState[i];
                    _pointVertexes[to] = _pointVertexes[i];
                    _vertices[to * 2] = _vertices[i * 2];
                    _vertices[to * 2 + 1] = _vertices[i * 2 + 1];
                    std::memcpy(_colorPointer + to * 8, _colorPointer + i * 8, 8);
                }
            }
            _nuPoints = count - dead;
        }
    }

    // A new point needs room, and distance from both of the last two points.
    bool append = _nuPoints < _maxPoints;
    if (append && _nuPoints > 0) {
        const Vec2 fromLast = _pointVertexes[_nuPoints - 1] - _positionR;
        const bool nearLast = fromLast.x * fromLast.x + fromLast.y * fromLast.y < _minSeg;
        bool nearSecondLast = false;
        if (_nuPoints > 1) {
            const Vec2 fromSecondLast = _pointVertexes[_nuPoints - 2] - _positionR;
            nearSecondLast =
                fromSecondLast.x * fromSecondLast.x + fromSecondLast.y * fromSecondLast.y <
                _minSeg * 2.0f;
        }
        append = !nearLast && !nearSecondLast;
    }

    if (append) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        GLubyte* colour = _colorPointer + _nuPoints * 8;
        colour[0] = colour[4] = _displayedColor.r;
        colour[1] = colour[5] = _displayedColor.g;
        colour[2] = colour[6] = _displayedColor.b;
        colour[3] = colour[7] = 255;

        if (_fastMode) {
            // The first edge pair needs the second point to face along the strip.
            if (_nuPoints == 1) {
                lineStripToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
            } else {
                lineStripToPolygon(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            }
        }
        ++_nuPoints;
    }

    if (!_fastMode) {
        lineStripToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);
    }

    if (_nuPoints != 0 && _previousNuPoints != _nuPoints) {
        const float step = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0.0f, step * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1.0f, step * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* glProgram = getGLProgram();
    if (glProgram == nullptr || _texture == nullptr || _nuPoints <= 1) {
        return;
    }
    glProgram->use();
    glProgram->setUniformsForBuiltins(transform);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    GLStateCache::bindTexture2D(_texture->getName());

    // The strip comes from client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                          _colorPointer);

    const auto vertexCount = static_cast<GLsizei>(_nuPoints * 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);

    if (Renderer* renderer = _director->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<unsigned int>(vertexCount));
    }
}

}  // namespace engine
