#pragma once

#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vector.h"
#include "engine/scene/Scene.h"

namespace engine {

/// A scene that stands between the running scene (outgoing) and a new one (incoming) for a set
/// time, animates the two, and then hands over to the incoming scene. Input is off from its
/// onEnter to its onExit. Subclasses set the scenes up and start their actions in startTransition,
/// which onEnter calls once the scenes are in place, and end their timeline with a call of finish.
class TransitionScene : public Scene {
public:
    /// Which way a flip turns the scenes over.
    enum class Orientation : int32_t {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    ~TransitionScene() override;

    /// Stores the duration and the incoming scene; the outgoing scene is the running one, or a
    /// new empty scene when none runs. False (with a log line) when the incoming scene is null
    /// or already running, as the running scene, or under a transition or a scene still leaving,
    /// or is the incoming scene of the running transition, which enters it: it would be entered
    /// twice and freed by its own transition. An incoming transition's own incoming scene (and
    /// so on) is held to the same, and none of them may be this transition. False too while this
    /// transition runs, or the running one shows it.
    bool initWithDuration(float t, Scene* scene);

    /// Input off; the outgoing scene starts to leave (entering first when it is the empty scene
    /// that stands in when nothing ran before), the incoming one enters, and then the subclass's
    /// startTransition sets them up and starts the timeline. An outgoing scene that has left
    /// already (the transition was asked for while it left) is not entered again: the transition
    /// then hands over at once. An incoming transition that shows the outgoing scene too (made
    /// while the same scene ran) takes that scene over: it tells it that it starts to leave, and
    /// later that it leaves, and cleans it up. A call that makes the transition leave (a reset
    /// asked for by a callback) ends the entry there, and the transition starts nothing after it:
    /// the subclasses' part, startTransition, runs last and only while the transition still
    /// enters.
    void onEnter() override;
    /// Input on, unless the transition handed over to a transition that runs on; the outgoing
    /// scene leaves, unless the incoming transition took it over. The incoming one stays only
    /// when the transition has handed it to the Director, which tells it that its transition
    /// finished once it runs. A transition that leaves before it handed over (replaced or reset
    /// before its end, or after it finished but before the handover) stops what it started
    /// instead, puts both scenes back at rest as finish does, both shown, and the incoming scene
    /// leaves too. A scene is told only while it has entered.
    void onExit() override;
    /// The outgoing scene (and, when the transition did not hand over, the incoming one) gets
    /// cleanup too when the Director asked for it; not one that has entered again meanwhile (run
    /// again by a call made as the transition handed over), which keeps what that entry started,
    /// nor one the incoming transition took over, which that one cleans up, nor one that had left
    /// when the transition entered, which what made it leave cleans up.
    void cleanup() override;
    /// Visits both scenes, the one on top last; they are not children of the transition.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /// Puts both scenes at rest (the incoming one shown, the outgoing one hidden) and switches
    /// to the incoming scene in a later Scheduler update, the first at which the transition is
    /// the running scene: an incoming transition that ends before the one that shows it hands
    /// over after it. A transition that no longer runs, or that another scene asked for since
    /// overtook, asks for nothing.
    void finish();
    /// Shows the incoming scene and hides the outgoing one.
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene.get(); }
    Scene* getOutScene() const { return _outScene.get(); }
    /// Whether the scene leaves with this transition, which tells it so: the outgoing scene (and
    /// the scenes of a transition it replaced, when that is the outgoing one), and the incoming
    /// scene until the transition hands it over (with the scenes of an incoming transition).
    bool leavesWith(const Scene* scene) const;
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

protected:
    /// The tag of the layer that the fading transitions add above the scenes.
    static constexpr int kSceneFade = static_cast<int>(0xFADEFADEu);

    TransitionScene() = default;

    /// Sets which scene is drawn on top; the incoming one here.
    virtual void sceneOrder();
    /// The subclass's part of onEnter: sets the scenes up and starts the timeline. Called only
    /// while the transition still enters, once the incoming scene has entered; nothing here.
    virtual void startTransition();
    /// Hands the Director the incoming scene, once, at the first update at which the request
    /// stands.
    void setNewScene(float dt);
    /// Runs the action on target and remembers it, so that a transition leaving before its end
    /// can stop it: a callback left behind would reach a freed transition. A null action (one
    /// that could not be made) ends the transition at once, and so does any action while the
    /// outgoing scene has left. Nothing runs once the transition has left.
    void runTransitionAction(Node* target, Action* action);
    /// The work of draw with `outgoing` standing for the outgoing scene: the scene itself, or
    /// the grid node that draws it (null draws nothing in its place).
    void drawScenes(Renderer* renderer, const Mat4& transform, uint32_t flags, Node* outgoing);

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    // Whether the outgoing scene is the empty one made because no scene ran: the only outgoing
    // scene the transition enters itself.
    bool _outSceneIsStandIn = false;
    // Whether the Director took the incoming scene from this transition to run next.
    bool _handedOver = false;
    // Whether the outgoing scene had left when the transition entered.
    bool _outSceneHadLeft = false;
    // Whether the incoming transition, which shows the outgoing scene too, took that scene over
    // as it entered.
    bool _outScenePassedOn = false;
    Vector<Action*> _startedActions;

private:
    /// The incoming scene when it is a transition; null otherwise.
    const TransitionScene* incomingTransition() const;
    /// Both scenes shown, in place, unscaled, unturned and without an additional transform.
    void putScenesAtRest();
    /// Takes every action the transition started off the action manager.
    void stopTimeline();
};

}  // namespace engine
