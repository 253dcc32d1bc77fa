#include "engine/scene/Scene.h"

#include <algorithm>
#include <new>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/Renderer.h"

namespace engine {

namespace {

// Cameras draw in ascending depth; equal depths keep the order in which they were listed.
bool cameraDepthLess(const Camera* a, const Camera* b) {
    return a->getDepth() < b->getDepth();
}

}  // namespace

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _defaultCamera = Camera::create();
    if (_defaultCamera != nullptr) {
        addChild(_defaultCamera);
    }
    _projectionListener = _eventDispatcher->addCustomListener(
        Director::EVENT_PROJECTION_CHANGED,
        [this](EventCustom* event) { onProjectionChanged(event); });
}

Scene::~Scene() {
    if (_projectionListener) {
        _eventDispatcher->removeListener(_projectionListener.get());
    }
    // The cameras outlive this part of the scene (they are released with the children), so they
    // forget it now.
    for (Camera* camera : std::vector<Camera*>(_cameras)) {
        camera->setScene(nullptr);
    }
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    return autoreleasedOrNull(scene, scene != nullptr && scene->init());
}

bool Scene::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    return formatString("<Scene | tag = %d>", _tag);
}

void Scene::removeAllChildren() {
    // Held through the removal, which lets go of the children's references.
    const RefPtr<Camera> defaultCamera(_defaultCamera);
    Node::removeAllChildrenWithCleanup(true);
    if (defaultCamera) {
        addChild(defaultCamera.get());
    }
}

void Scene::onProjectionChanged(EventCustom*) {
    if (_defaultCamera != nullptr) {
        _defaultCamera->initDefault();
    }
}

void Scene::render(Renderer* renderer) {
    // A copy: a node may move the scene while it is being visited.
    const Mat4 transform = getNodeToParentTransform();

    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(), cameraDepthLess);
        _cameraOrderDirty = false;
    }

    // A camera may leave the scene during a pass: the list is indexed afresh each time.
    for (std::size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        if (!camera->isVisible()) {
            continue;
        }
        Camera::visitingCamera = camera;
        _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                              camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        renderer->render();
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
    Camera::visitingCamera = nullptr;
}

}  // namespace engine
