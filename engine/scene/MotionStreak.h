#pragma once

#include <cstdint>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/core/TextureProtocol.h"
#include "engine/math/Mat4.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

/// A fading ribbon behind a moving point. The node itself stays at its parent's origin; its
/// position setters and getters move and read the streak's head, whose path is recorded (when it
/// moved far enough) in the parent's space. Each point fades out over the fade time, and the
/// points are drawn as a textured triangle strip of the stroke's width.
class MotionStreak : public Node, public TextureProtocol {
public:
    /// Null when the texture does not load, the fade is not a positive finite number of seconds,
    /// or the point arrays cannot be allocated. A minimum segment of exactly -1 stands for a
    /// fifth of the stroke.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);

    ~MotionStreak() override;

    /// The texture cache's image of the file; false (with a log line) when it does not load.
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                      const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                      Texture2D* texture);

    // The position is the head's; the node's own position stays at the origin.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override;
    void setPositionY(float y) override;
    float getPositionY() const override;
    Vec3 getPosition3D() const override;

    /// Queues the strip when it has two points or more.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /// Ages the points, drops the dead ones and records the head when it moved far enough.
    void update(float delta) override;

    /// The streak takes no opacity: each point's alpha is its remaining life.
    GLubyte getOpacity() const override;
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    Texture2D* getTexture() const override { return _texture.get(); }
    /// Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    bool isFastMode() const { return _fastMode; }
    /// Off, every point's edge vertices are computed again each frame.
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }

    /// The live points and their arrays (2 edge vertices, 8 colour bytes and 2 texture
    /// coordinates a point).
    unsigned int getPointCount() const { return _nuPoints; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    const Vec2* getPointPositions() const { return _pointVertexes; }
    const float* getPointStates() const { return _pointState; }
    const Vec2* getStripVertices() const { return _vertices; }
    const GLubyte* getStripColors() const { return _colorPointer; }
    const Tex2F* getStripTexCoords() const { return _texCoords; }

protected:
    MotionStreak();

    /// Draws the strip when the renderer reaches the command.
    void onDraw(const Mat4& transform, uint32_t flags);
    /// Sets the head position and marks it as set.
    void setHead(float x, float y);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    GLubyte* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;
    CustomCommand _customCommand{this};
    // What the queued command draws with; kept here so that queuing it allocates nothing.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace engine
