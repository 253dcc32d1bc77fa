#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "host/app/Clock.h"

namespace engine {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

/// The engine's controller: owns the per-frame machinery, the window size and the projection with
/// its matrix stacks, and draws one frame when the frame driver asks for it.
class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static Director* getInstance();
    /// The Director when one exists; never makes one. Any thread may ask, but only the main
    /// thread may use the answer: another thread hands work over through runOnMainThread.
    static Director* getExistingInstance();
    /// Safe from any thread: the function runs on the main thread in the next tick of the
    /// Director's scheduler. False, with a log line, when no Director is there to take it (none
    /// made yet, or one going away); the function is then dropped. Work taken by a scheduler that
    /// goes before its next tick is dropped with a log line too.
    static bool runOnMainThread(const std::function<void()>& function);

    /// The action manager and the scheduler let go of every node, action and function they
    /// hold, even while nodes kept beyond the Director still hold them.
    ~Director() override;
    virtual bool init();

    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    GLView* getOpenGLView() const { return _openGLView.get(); }
    void setGLView(GLView* openGLView);

    void drawFrame();

    /// Puts the scene on the stack and starts the animation; the scene enters in the next frame.
    void runFirstScene(Scene* scene);
    /// The scene takes the place of the running one in the next frame, which is then cleaned up.
    /// Without a running scene, the same as runFirstScene. A scene that was to run instead is
    /// dropped: told that it leaves when a transition had entered it, and cleaned up; unless it
    /// is the running scene itself, which leaves in the switch.
    void replaceScene(Scene* scene);
    /// The running scene from asks that scene take its place, as replaceScene does (a
    /// transition's handover to its incoming scene), while that request still stands: false, and
    /// nothing asked for, when from no longer runs or another scene was asked for since, as the
    /// last request wins.
    bool handOver(Scene* from, Scene* scene);
    Scene* getRunningScene() const { return _runningScene.get(); }
    /// Whether the scene runs with the running scene and leaves with it: the running scene
    /// itself, or a scene that the running transition shows and tells when it leaves (its
    /// incoming scene too, before it has entered it, and the scenes of a transition it shows).
    bool leavesWithRunningScene(const Scene* scene) const;
    /// Whether the scene that is replaced next gets cleanup.
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    /// A node visited after the running scene each frame (retained); null for none.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode.get(); }

    void pause();
    void resume();
    void end();
    /// Resets the engine and deletes the Director. Asked for during a frame, or from a call the
    /// Director makes to a scene, it takes effect at the next turn of the main loop, as end()
    /// does.
    void purge();
    /// Resets the engine as reset() does, at once inside a frame too, and makes a new texture
    /// cache; the animation stays stopped. What the caller made before it stays as it was: the
    /// autorelease pool is drained at the frame's end, as always.
    void restart();
    /// Lets the running scene, the scene about to run and the scene stack go, stops the
    /// animation and releases the engine's caches. A scene that has entered is told that it
    /// leaves, and each is cleaned up. Asked for during a frame, or from a call the Director
    /// makes to a scene (its onEnter, onExit or their callbacks, while scenes switch), it takes
    /// effect at once, as outside one, so a scene run after it runs: the call under way stops
    /// where it finds itself overtaken, and what the reset lets go then is kept until the frame
    /// (or the outermost call) is over, whatever autorelease pools the caller opens and closes
    /// meanwhile, as is what the frame still draws. A reset or a
    /// scene run asked for by the scenes' calls that a reset makes has the last word over it.
    void reset();

    bool isPaused() const { return _paused; }
    double getAnimationInterval() const { return _animationInterval; }
    /// Frames drawn since the Director was created; the shaders' time is counted in them.
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    float getFrameRate() const { return _frameRate; }
    bool isPurgeRequested() const { return _purgeDirectorInNextLoop; }

    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    void setViewport();
    void setGLDefaultValues();

    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    void initMatrixStacks();
    void resetMatrixStacks();

    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    float getZEye() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    void markStatsLabelsOutdated() { _isStatusLabelUpdated = true; }
    /// The statistics labels: null until the first frame with statistics on builds them, and
    /// again from a reset to the next such frame.
    LabelAtlas* getFPSLabel() const { return _FPSLabel.get(); }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel.get(); }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel.get(); }

    Vec2 convertToGL(const Vec2& point);
    Vec2 convertToUI(const Vec2& point);
    void glToClipTransform(Mat4* transformOut) const;

    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    /// The renderer, created by init; null when it could not be allocated.
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console.get(); }
    /// The texture cache, created by init and restart; null after reset.
    TextureCache* getTextureCache() const { return _textureCache.get(); }

protected:
    Director();

    void readDefaults();
    /// Replaces the scheduler as other threads see it; the old one goes after they can no longer
    /// reach it.
    void setScheduler(RefPtr<Scheduler> scheduler);
    /// The pending scene becomes the running one (frame step 5). Both are held while they are
    /// told they leave and enter, and a call that a reset, a scene run or a replacement
    /// overtook ends the switch there. A transition keeps the running scene it shows; any other
    /// running scene leaves here, and is cleaned up before the new one enters; a transition that
    /// handed its incoming scene over is cleaned up, with its outgoing scene, once that scene has
    /// heard its transition finish, so that what its callback carries out of the outgoing scene
    /// without cleanup keeps its actions and timers.
    void switchToNextScene();
    /// The work of reset; false when a call it made to a scene asked for a reset or a scene run
    /// itself, which then has the last word: the reset ends once the scenes it took are told.
    bool resetUnlessOvertaken();
    /// A scene let go without running on: told that it leaves when it has entered, and cleaned
    /// up.
    static void dropScene(Scene* scene);
    void initTextureCache();
    /// Stops the cache's loader thread, waits for it and releases the cache.
    void destroyTextureCache();
    void calculateDeltaTime();
    /// Nothing stays open from one frame to the next: a capture into a texture begun and not
    /// ended, a render group pushed and not popped, a matrix pushed and not popped (a game's
    /// mistake, or a throw out of a visit) are closed, and the screen's frame buffer, viewport and
    /// matrices put back, with one log line; so one mistake costs at most the frame it is made in.
    void closeWhatTheFrameLeftOpen();
    /// The statistics labels a frame draws, held by the frame until its last render is over.
    using StatsLabels = std::array<RefPtr<LabelAtlas>, 3>;
    /// Frame rate, draw calls and vertices at the bottom left (frame step 9); answers the labels
    /// it queued for the renderer, none when it drew nothing.
    StatsLabels drawStats();
    /// The three statistics labels on the built-in digit image; none when it does not decode.
    void buildStatsLabels();
    void releaseStatsLabels();
    void scheduleActionManager();
    /// One of the Director's own custom events, to its listeners.
    void dispatchDirectorEvent(EventCustom* event);
    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);

    /// Counts one of the Director's calls (a frame, or a call it makes to scenes outside one)
    /// while it is under way; when the outermost one is over, the scenes let go meanwhile go.
    class CallUnderWay;
    /// Holds the scenes a call takes out of use until the call is over. While another of the
    /// Director's calls is still under way, that call may use them yet (the frame's render draws
    /// what a visit queued of them): they then go when the outermost call is over.
    class LettingGo;

    /// Lets go of the scenes taken out of use while calls were under way, in the order they were
    /// let go; the ends of the last may let go of more, which go too.
    void releaseScenesLetGo();

    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    // How many of the Director's calls are under way (frames, and the calls it makes to scenes
    // outside one): a purge asked for meanwhile waits for the frame's end, and what a reset lets
    // go meanwhile waits for the outermost call's end.
    int _callsUnderWay = 0;
    // The Director's own and not an autorelease pool, which a game may open and close inside a
    // frame: what the frame still draws must outlive it.
    std::vector<RefPtr<Scene>> _scenesLetGo;
    // Counts what changes the scenes the Director runs (resets, scene runs and replacements): a
    // call to a scene that finds it changed on return was overtaken.
    unsigned _sceneChanges = 0;

    // Stacks of values with room reserved, so pushing around a node's drawing never allocates.
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    // The destructor lets these go in an order of its own, not in reverse declaration order.
    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;
    // Owned and deleted directly; each carries the Director as its user data.
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    Renderer* _renderer = nullptr;
    RefPtr<Console> _console;

    float _deltaTime = 0.0f;
    RefPtr<GLView> _openGLView;
    RefPtr<TextureCache> _textureCache;
    double _animationInterval = 0.0;
    double _oldAnimationInterval = 0.0;
    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    RefPtr<LabelAtlas> _FPSLabel;
    RefPtr<LabelAtlas> _drawnBatchesLabel;
    RefPtr<LabelAtlas> _drawnVerticesLabel;
    bool _paused = false;
    float _secondsPerFrame = 1.0f;
    RefPtr<Scene> _runningScene;
    /// Not retained: the scene stack holds it.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    host::TimeOfDay _lastUpdate;
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    RefPtr<Node> _notificationNode;
    bool _isStatusLabelUpdated = true;
    // The counts the batches and vertices labels show; new labels show the counts of their
    // first frame, whatever the counts were before.
    unsigned long _shownDrawnBatches = 0;
    unsigned long _shownDrawnVertices = 0;
    unsigned int _totalFrames = 0;
    // The smoothed frame time and time step the statistics show; each Director starts them
    // afresh.
    float _prevSecondsPerFrame = 0.0f;
    float _prevDeltaTime = 0.016f;

    friend class GLView;
};

// Inline: a visit pushes, loads and pops once for every node it passes.

inline std::vector<Mat4>* Director::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
        case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
            return &_modelViewMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
            return &_projectionMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
            return &_textureMatrixStack;
    }
    return nullptr;
}

inline void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->push_back(stack->back());
    }
}

inline void Director::popMatrix(MATRIX_STACK_TYPE type) {
    // A stack always keeps its bottom matrix: readers take the top without checking.
    std::vector<Mat4>* stack = stackFor(type);
    if (stack != nullptr && stack->size() > 1) {
        stack->pop_back();
    }
}

inline void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back() = mat;
    }
}

}  // namespace engine
