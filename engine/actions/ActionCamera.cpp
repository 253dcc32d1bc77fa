/*
 * Turns a node with a look-at matrix built from the eye, centre and up vectors, installed as the
 * node's additional transform and pivoting about its anchor point. The update of a plain camera
 * action does nothing; updateTransform is what writes the matrix.
 */
#include "engine/actions/ActionCamera.h"

#include <cfloat>
#include <new>

#include "engine/actions/ReverseTime.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"

namespace engine {

ActionCamera::ActionCamera()
    : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

ActionCamera* ActionCamera::clone() const {
    return autoreleasedOrNull(new (std::nothrow) ActionCamera(), true);
}

ActionInterval* ActionCamera::reverse() const {
    // ReverseTime keeps a clone, so this action itself stays untouched.
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
}

void ActionCamera::update(float) {}

void ActionCamera::updateTransform() {
    if (_target == nullptr) {
        return;
    }
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    const Vec2& anchor = _target->getAnchorPointInPoints();
    // An anchor at (0, 0) needs no shift, so both translations are skipped.
    const bool turnsAboutAnchor = !(anchor.x == 0.0f && anchor.y == 0.0f);

    Mat4 transform = Mat4::IDENTITY;
    if (turnsAboutAnchor) {
        Mat4 translation;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &translation);
        transform = transform * translation;
    }
    // Move to the anchor, apply the look-at, move back: the turn happens about the anchor instead
    // of the node's origin.
    transform = transform * lookAt;
    if (turnsAboutAnchor) {
        Mat4 translation;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &translation);
        transform = transform * translation;
    }
    _target->setAdditionalTransform(&transform);
}

}  // namespace engine
