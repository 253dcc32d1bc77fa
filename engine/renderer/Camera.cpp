/*
 * Builds a camera's projection from the Director's window size and projection mode, and derives
 * its view matrix from its own node transform, caching view and view-projection between calls.
 * lookAt turns a target direction into the node's Euler rotation, so the view follows through the
 * ordinary transform. setScene keeps the scene's raw camera list in step: entering a scene lists
 * the camera, and exiting or destruction unlists it. Listing it or changing its depth marks the
 * scene's camera order dirty.
 */
#include "engine/renderer/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/Director.h"
#include "engine/math/MathUtils.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
constexpr float kFieldOfView = 60.0f;
constexpr float kPerspectiveNear = 10.0f;
// The orthographic volume spans z from -1024 to 1024 around the screen plane.
constexpr float kOrthographicNear = -1024.0f;
constexpr float kOrthographicFar = 1024.0f;
}  // namespace

Camera* Camera::visitingCamera = nullptr;

Camera::Camera()
    : _scene(nullptr),
      _type(Type::PERSPECTIVE),
      _viewProjectionDirty(true),
      _cameraFlag(DEFAULT_CAMERA_FLAG),
      _depth(-1) {}

Camera::~Camera() {
    // Unlisting here keeps this pointer out of the scene's raw list once the camera is gone.
    setScene(nullptr);
}

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->initDefault();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    switch (director->getProjection()) {
        case Director::Projection::_3D: {
            const float zeye = director->getZEye();
            // The far plane lies just past the screen plane: the eye distance plus half the window
            // height.
            Mat4::createPerspective(kFieldOfView, size.width / size.height, kPerspectiveNear,
                                    zeye + size.height / 2.0f, &_projection);
            _type = Type::PERSPECTIVE;
            _viewProjectionDirty = true;
            setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zeye));
            lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
            break;
        }
        case Director::Projection::_2D:
            Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height,
                                              kOrthographicNear, kOrthographicFar, &_projection);
            _type = Type::ORTHOGRAPHIC;
            _viewProjectionDirty = true;
            setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
            setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
            break;
        default:
            break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const {
    // The world transform itself is the cache key: any byte difference from the last one
    // recomputes the inverse and marks the view-projection stale.
    const Mat4 viewInv = getNodeToWorldTransform();
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes _view and the dirty flag before the cached product
    // is reused.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        _viewProjection = _projection * _view;
    }
    return _viewProjection;
}

float Camera::getDepthInView(const Mat4& transform) const {
    const Mat4& view = getViewMatrix();
    // The z row of the view applied to the transform's translation (column-major), negated because
    // the camera looks down its -Z. Example: an unrotated camera at z=10 has view m[14]=-10, so an
    // origin at z=0 lies at depth 10.
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] +
             view.m[10] * transform.m[14] + view.m[14]);
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upAxis = up;
    upAxis.normalize();
    Vec3 zAxis;
    // The Z axis points from the target to the eye; the crosses then give x and y, each
    // normalized.
    Vec3::subtract(getPosition3D(), target, &zAxis);
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;

    Quaternion quaternion;
    Quaternion::createFromRotationMatrix(rotation, &quaternion);
    const float qx = quaternion.x;
    const float qy = quaternion.y;
    const float qz = quaternion.z;
    const float qw = quaternion.w;

    const float roll = std::atan2(2.0f * (qy * qz + qx * qw), 1.0f - 2.0f * (qy * qy + qx * qx));
    // The argument is clamped to [-1, 1] so that rounding cannot push asin out of its domain when
    // facing straight up or down.
    const double pitch = std::asin(std::max(
        -1.0, std::min(1.0, 2.0 * (static_cast<double>(qy) * qw - static_cast<double>(qz) * qx))));
    const double yaw =
        std::atan2(2.0 * (static_cast<double>(qy) * qx + static_cast<double>(qz) * qw),
                   1.0 - 2.0 * (static_cast<double>(qy) * qy + static_cast<double>(qz) * qz));

    // The node turns its Z angle the other way round (positive is clockwise), hence the sign.
    setRotation3D(Vec3(roll * kRadiansToDegrees, static_cast<float>(pitch * kRadiansToDegrees),
                       static_cast<float>(-yaw * kRadiansToDegrees)));
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) {
        return;
    }
    _depth = depth;
    if (_scene != nullptr) {
        _scene->setCameraOrderDirty();
    }
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) {
        return;
    }
    if (_scene != nullptr) {
        // Leaving the old scene removes the pointer but does not mark its camera order dirty.
        std::vector<Camera*>& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) {
            cameras.erase(it);
        }
        _scene = nullptr;
    }
    if (scene != nullptr) {
        _scene = scene;
        std::vector<Camera*>& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            // Marked dirty only when really appended, so a repeated call does not cause a re-sort.
            scene->setCameraOrderDirty();
        }
    }
}

void Camera::onEnter() {
    if (_scene == nullptr) {
        // Only when no scene is set yet; the scene is the one getScene reports.
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

}  // namespace engine
