#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

/// The root of what is on screen. The Director runs one scene at a time and asks it to render
/// once a frame; the scene draws its tree once per camera listed in it, in depth order. Every
/// scene has a default camera among its children.
class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;

    /// "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;
    /// Content size = the Director's window size.
    bool init() override;

    /// One pass per visible camera: visit the tree under the camera's view-projection, then let
    /// the renderer draw what was queued. The cameras are those listed when the render begins;
    /// each that is still listed at its turn draws once, and one listed meanwhile waits for the
    /// next render.
    virtual void render(Renderer* renderer);

    /// Whether the scene has been told onEnter and not onExit since: from the start of the one to
    /// the start of the other, so also while either calls out, and the Director and the
    /// transitions set it before an override of either runs. What the Director and a
    /// transition ask before they tell a scene that it leaves, so that its onEnter and onExit
    /// alternate whatever the calls around them do.
    bool isEntered() const { return _entered; }

    /// The default camera refits itself to the Director's new projection.
    void onProjectionChanged(EventCustom* event);

    /// The cameras listed in this scene (not retained), in drawing order once sorted.
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera.get(); }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

protected:
    Scene();

    /// Removes every child but the default camera, which is added back (also when an earlier
    /// removal took it out: the scene keeps its default camera).
    void doRemoveAllChildren(bool cleanup) override;

    friend class Camera;
    class CamerasInRender;

    std::vector<Camera*> _cameras;
    // Held by the scene too, not only by its children: a removal without the scene's say
    // (removeAllChildrenWithCleanup, removeChild) may take it out, and the scene still refits it
    // and puts it back.
    RefPtr<Camera> _defaultCamera;
    bool _cameraOrderDirty = true;
    /// The cameras of every render of this scene under way, each held until its pass is over,
    /// those of a render started from a pass above those of the render it was started from.
    std::vector<RefPtr<Camera>> _camerasInRender;
    /// Listens to the Director's projection changes.
    RefPtr<EventListenerCustom> _projectionListener;
};

}  // namespace engine
