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

// The cameras a render goes over: those listed when it begins, held on the scene's stack of
// them until the render is over. A guard, so a draw that throws still leaves the stack as it
// found it.
class Scene::CamerasInRender {
public:
    explicit CamerasInRender(Scene* scene)
        : _stack(scene->_camerasInRender), _begin(_stack.size()) {
        _stack.insert(_stack.end(), scene->_cameras.begin(), scene->_cameras.end());
        _end = _stack.size();
    }
    ~CamerasInRender() {
        _stack.erase(_stack.begin() + static_cast<std::ptrdiff_t>(_begin), _stack.end());
    }

    CamerasInRender(const CamerasInRender&) = delete;
    CamerasInRender& operator=(const CamerasInRender&) = delete;

    std::size_t size() const { return _end - _begin; }
    // Read afresh each time: a render started from a pass may have grown the stack and moved it.
    Camera* operator[](std::size_t index) const { return _stack[_begin + index].get(); }

private:
    std::vector<RefPtr<Camera>>& _stack;
    const std::size_t _begin;
    std::size_t _end;
};

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _defaultCamera = Camera::create();
    if (_defaultCamera != nullptr) {
        addChild(_defaultCamera.get());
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

void Scene::doRemoveAllChildren(bool cleanup) {
    // The scene's own handle keeps the camera through the removal. A callback of the removal
    // may have given it a parent again (this scene or another); it is then left there.
    Node::doRemoveAllChildren(cleanup);
    if (_defaultCamera != nullptr && _defaultCamera->getParent() == nullptr) {
        addChild(_defaultCamera.get());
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

    // A pass calls out to every draw, and a draw may take a camera out of the scene and let it
    // go, list another, or render this scene again; so the passes go over the cameras listed
    // now, each held until its pass is over. The vector only grows, so a render allocates
    // nothing once it has held the scene's cameras.
    const CamerasInRender cameras(this);
    Camera* const outerCamera = Camera::visitingCamera;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        if (!camera->isVisible() ||
            std::find(_cameras.begin(), _cameras.end(), camera) == _cameras.end()) {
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
    Camera::visitingCamera = outerCamera;
}

}  // namespace engine
