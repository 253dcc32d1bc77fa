#pragma once

#include <cstdint>

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Node.h"

namespace engine {

class Scene;

/// A node that supplies the projection and view with which a scene is drawn. A camera lists
/// itself in its scene while it is in the running scene; the scene draws once per listed camera
/// in depth order, publishing the one being drawn as visitingCamera.
class Camera : public Node {
public:
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    /// The flag of the default camera, which nodes' default camera mask admits.
    static const unsigned short DEFAULT_CAMERA_FLAG = 1;

    /// The camera whose pass of the scene is being drawn; null outside a scene's render.
    static Camera* visitingCamera;

    /// A camera fitted to the Director's window and projection, at depth 0.
    static Camera* create();

    ~Camera() override;

    /// Fits the camera to the Director's window size and projection (2D or 3D; a custom
    /// projection changes nothing). Always true.
    bool initDefault();

    /// The inverse of the node-to-world transform, recomputed when the camera moved.
    const Mat4& getViewMatrix() const;
    /// Projection × view; what the scene loads as the projection while drawing with this camera.
    const Mat4& getViewProjectionMatrix() const;
    const Mat4& getProjectionMatrix() const { return _projection; }
    /// How far the origin of transform lies in front of the camera.
    float getDepthInView(const Mat4& transform) const;

    /// Turns the camera at its position to face target.
    virtual void lookAt(const Vec3& target, const Vec3& up);

    Type getType() const { return _type; }
    int8_t getDepth() const { return _depth; }
    /// Cameras draw in ascending depth; a change re-sorts the scene's cameras.
    void setDepth(int8_t depth);
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    /// Lists the camera in the scene (once), or in none for null.
    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    Camera();

    Scene* _scene;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Type _type;
    mutable bool _viewProjectionDirty;
    unsigned short _cameraFlag;
    int8_t _depth;
};

}  // namespace engine
