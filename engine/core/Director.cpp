#include "engine/core/Director.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "engine/actions/ActionManager.h"
#include "engine/actions/TransitionScene.h"
#include "engine/core/Configuration.h"
#include "engine/core/Console.h"
#include "engine/core/DisplayLinkDirector.h"
#include "engine/core/FpsDigitsImage.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/ScriptEngineManager.h"
#include "engine/core/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/StringUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/math/MathUtils.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

namespace {
// Other threads read the shared Director while the main thread makes and purges it. Its
// publication and its scheduler change under this lock, so a thread that holds the lock and
// finds the Director also finds its scheduler alive; the main thread reads the pointer without it.
std::mutex s_sharedDirectorMutex;
std::atomic<Director*> s_SharedDirector{nullptr};

void setSharedDirector(Director* director) {
    std::lock_guard<std::mutex> lock(s_sharedDirectorMutex);
    s_SharedDirector.store(director);
}

constexpr float kZEyeDivisor = 1.1566f;
constexpr int kDefaultFPS = 60;
constexpr std::size_t kMatrixStackCapacity = 32;
constexpr std::size_t kSceneStackCapacity = 15;
// Cells of the digit image, and the code of its first cell.
constexpr int kFpsCellWidth = 12;
constexpr int kFpsCellHeight = 32;
constexpr int kFpsFirstChar = '.';

}  // namespace

// A guard, so that a call that throws still takes itself off.
class Director::CallUnderWay {
public:
    explicit CallUnderWay(Director* director) : _director(director) { ++director->_callsUnderWay; }
    ~CallUnderWay() {
        // The scenes go while the call still counts: what their ends ask of the Director (a
        // purge, another reset) is treated as asked for inside it.
        if (_director->_callsUnderWay == 1 && !_director->_scenesLetGo.empty()) {
            _director->releaseScenesLetGo();
        }
        --_director->_callsUnderWay;
    }
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;

private:
    Director* const _director;
};

class Director::LettingGo {
public:
    explicit LettingGo(Director* director) : _director(director) {}
    ~LettingGo() {
        const bool callUnderWay = _director->_callsUnderWay > 0;
        for (RefPtr<Scene>& scene : _scenes) {
            if (callUnderWay) {
                _director->_scenesLetGo.push_back(std::move(scene));
            } else {
                scene.reset();
            }
        }
    }
    LettingGo(const LettingGo&) = delete;
    LettingGo& operator=(const LettingGo&) = delete;

    void hold(Scene* scene) {
        if (scene != nullptr) {
            _scenes.emplace_back(scene);
        }
    }

private:
    Director* const _director;
    std::vector<RefPtr<Scene>> _scenes;
};

Director* Director::getInstance() {
    Director* director = s_SharedDirector.load();
    if (director == nullptr) {
        director = new (std::nothrow) DisplayLinkDirector();
        setSharedDirector(director);
        director->init();
    }
    return director;
}

Director* Director::getExistingInstance() {
    return s_SharedDirector.load();
}

bool Director::runOnMainThread(const std::function<void()>& function) {
    {
        std::lock_guard<std::mutex> lock(s_sharedDirectorMutex);
        const Director* director = s_SharedDirector.load();
        if (director != nullptr && director->_scheduler != nullptr) {
            director->_scheduler->runOnMainThread(function);
            return true;
        }
    }
    logMessage("Director: no Director takes work for the main thread now; it is dropped");
    return false;
}

void Director::setScheduler(RefPtr<Scheduler> scheduler) {
    {
        std::lock_guard<std::mutex> lock(s_sharedDirectorMutex);
        std::swap(_scheduler, scheduler);
    }
    // With the lock given up, the old scheduler lets go of everything and logs the work it
    // drops: nodes kept beyond the Director may hold it, and its callbacks may hold them.
    if (scheduler != nullptr) {
        scheduler->unscheduleAllAndDropPosted();
    }
}

Director::Director() = default;

bool Director::init() {
    readDefaults();

    _scenesStack.reserve(kSceneStackCapacity);

    _console = RefPtr<Console>::adopt(new (std::nothrow) Console());
    // Other threads reach the console through the log only from here on.
    setLogConsole(_console.get());

    setScheduler(RefPtr<Scheduler>::adopt(new (std::nothrow) Scheduler()));
    _actionManager = RefPtr<ActionManager>::adopt(new (std::nothrow) ActionManager());
    scheduleActionManager();

    _eventDispatcher = RefPtr<EventDispatcher>::adopt(new (std::nothrow) EventDispatcher());
    for (auto [event, name] : {std::pair{&_eventAfterDraw, EVENT_AFTER_DRAW},
                               std::pair{&_eventAfterVisit, EVENT_AFTER_VISIT},
                               std::pair{&_eventAfterUpdate, EVENT_AFTER_UPDATE},
                               std::pair{&_eventProjectionChanged, EVENT_PROJECTION_CHANGED}}) {
        *event = new (std::nothrow) EventCustom(name);
        if (*event != nullptr) {
            (*event)->setUserData(this);
        }
    }

    initTextureCache();

    initMatrixStacks();

    _renderer = new (std::nothrow) Renderer;
    return true;
}

Director::~Director() {
    // Not the reverse of the declarations: the statistics labels and the scenes go first, while
    // what their ends may reach through the Director still stands; then the scheduler and the
    // action manager; the console stops taking log lines before it goes; the event dispatcher
    // last, after the renderer.
    releaseStatsLabels();
    _runningScene.reset();
    _notificationNode.reset();
    // A node taken out without cleanup keeps its actions, so the action manager holds it, and
    // the node holds the action manager and the scheduler: both let go of all they hold here,
    // while the Director still stands for the ends of the nodes that go with it.
    if (_actionManager != nullptr) {
        _actionManager->removeAllActions();
    }
    setScheduler(nullptr);
    _actionManager.reset();
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    if (_console) {
        // Before the console goes, the log stops handing it lines (and waits for one underway).
        setLogConsole(nullptr);
        _console.reset();
    }
    delete _renderer;
    _eventDispatcher.reset();
    Configuration::destroyInstance();
    setSharedDirector(nullptr);
}

void Director::readDefaults() {
    Configuration* conf = Configuration::getInstance();

    // A frame rate that is not a finite positive number keeps the default of 60.
    double fps = conf->getValue("engine.fps", Value(kDefaultFPS)).asDouble();
    if (!std::isfinite(fps) || fps <= 0) {
        fps = kDefaultFPS;
    }
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    std::string pixelFormat =
        conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    Image::setPVRImagesHavePremultipliedAlpha(
        conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::initTextureCache() {
    _textureCache = RefPtr<TextureCache>::adopt(new (std::nothrow) TextureCache());
}

void Director::destroyTextureCache() {
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache.reset();
    }
}

void Director::setGLView(GLView* openGLView) {
    if (_openGLView == openGLView) {
        return;
    }
    Configuration::getInstance()->gatherGpuInfo();

    _openGLView = openGLView;

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _isStatusLabelUpdated = true;

    setGLDefaultValues();

    if (_renderer != nullptr) {
        _renderer->initGLView();
    }

    // Nothing is dispatched before there is a view to take input from.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDispatchEnabled(true);
    }
}

void Director::calculateDeltaTime() {
    host::TimeOfDay now;
    if (!host::Clock::getTimeOfDay(&now)) {
        _deltaTime = 0;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = (now.seconds - _lastUpdate.seconds) +
                     (now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
        if (_deltaTime < 0) {
            _deltaTime = 0;
        }
    }
    _lastUpdate = now;
}

void Director::drawFrame() {
    const CallUnderWay frame(this);

    calculateDeltaTime();

    if (_openGLView != nullptr) {
        _openGLView->pollInputEvents();
    }

    if (!_paused) {
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }

    if (_renderer != nullptr) {
        _renderer->clear();
    }

    if (_nextScene != nullptr) {
        switchToNextScene();
    }

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // The scene and the notification node are held for their visits: a node's draw may let
    // either go (a new notification node, a frame drawn inside the visit that switches scenes),
    // and no children vector keeps them as it keeps the nodes below them.
    if (_runningScene != nullptr && _renderer != nullptr) {
        const RefPtr<Scene> scene(_runningScene);
        // The counts then tell what the scene drew this frame, not the overlays after it.
        _renderer->clearDrawStats();
        scene->render(_renderer);
        dispatchDirectorEvent(_eventAfterVisit);
    }

    // What the notification node and the statistics labels queue is drawn by the render below,
    // so they are held until it is over: a command of that render may call out (a custom
    // command's function) and set another notification node, or reset the Director, which lets
    // the labels go.
    const RefPtr<Node> notificationNode(_notificationNode);
    if (notificationNode != nullptr) {
        notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    const StatsLabels statsLabels = _displayStats ? drawStats() : StatsLabels();

    if (_renderer != nullptr) {
        _renderer->render();
    }

    dispatchDirectorEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    closeWhatTheFrameLeftOpen();

    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
    }

    if (_displayStats) {
        // Smoothed time spent inside the frame, from its start to after the swap.
        host::TimeOfDay now;
        if (host::Clock::getTimeOfDay(&now)) {
            float spf = (now.seconds - _lastUpdate.seconds) +
                        (now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
            _secondsPerFrame = spf * 0.1f + _prevSecondsPerFrame * 0.9f;
            _prevSecondsPerFrame = _secondsPerFrame;
        }
    }

    ++_totalFrames;
}

void Director::closeWhatTheFrameLeftOpen() {
    const bool rendererLeftOpen = _renderer != nullptr && _renderer->hasOpenCaptureOrGroup();
    const bool matricesLeftPushed = _modelViewMatrixStack.size() > 1 ||
                                    _projectionMatrixStack.size() > 1 ||
                                    _textureMatrixStack.size() > 1;
    if (!rendererLeftOpen && !matricesLeftPushed) {
        return;
    }
    const std::string leftOpen = rendererLeftOpen ? _renderer->closeLeftOpen() : std::string();
    // The bottom matrices are the screen's: what was pushed above them goes, and the projection
    // is applied again over them, with the window's viewport, in case a capture's start of drawing
    // loaded its own into them.
    _modelViewMatrixStack.resize(1);
    _projectionMatrixStack.resize(1);
    _textureMatrixStack.resize(1);
    setProjection(_projection);
    logMessage(
        "Director: the frame left %s open; closed, and the screen's frame buffer, viewport "
        "and matrices put back",
        leftOpen.empty() ? "pushed matrices" : leftOpen.c_str());
}

void Director::runFirstScene(Scene* scene) {
    if (scene == nullptr) {
        logMessage("Director::runFirstScene: the scene is null");
        return;
    }
    ++_sceneChanges;
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        logMessage("Director::replaceScene: the scene is null");
        return;
    }
    if (_runningScene == nullptr) {
        runFirstScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    // A pending scene that runs (the running one, replaced with itself, or a scene the running
    // transition shows) is not dropped: it runs on, and the switch, or the transition as it
    // leaves, tells it that it leaves.
    if (_nextScene != nullptr && !leavesWithRunningScene(_nextScene)) {
        // Taken out before it is told anything, so that a replacement or a reset asked for by its
        // calls finds no scene pending, and has the last word.
        const unsigned change = ++_sceneChanges;
        LettingGo lettingGo(this);
        lettingGo.hold(_nextScene);
        Scene* const dropped = _nextScene;
        _nextScene = nullptr;
        {
            const CallUnderWay call(this);
            dropScene(dropped);
        }
        if (change != _sceneChanges) {
            return;
        }
    }

    ++_sceneChanges;
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        _scenesStack.pushBack(scene);
    } else {
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    }
    _nextScene = scene;
}

bool Director::handOver(Scene* from, Scene* scene) {
    if (from == nullptr || from != _runningScene.get() ||
        (_nextScene != nullptr && _nextScene != scene)) {
        return false;
    }
    replaceScene(scene);
    return true;
}

void Director::switchToNextScene() {
    // Both scenes are held while they are told they leave and enter: a call may reset the
    // Director or run another scene, which lets them go. A call that finds the scenes changed on
    // its return was overtaken, and the switch ends there, as the later change has the last word.
    // Each scene is marked entered or exited before it is told so, as the walks mark a child: an
    // override that starts over before its base class's call already finds it so, and the base's
    // call then does nothing.
    const RefPtr<Scene> previous(_runningScene);
    const RefPtr<Scene> next(_nextScene);
    // What the outgoing scene queued for this frame's render before the switch (a visit made by
    // an update, say) is still to be drawn: within a frame it goes with the frame, once the
    // render is over.
    LettingGo lettingGo(this);
    lettingGo.hold(previous.get());
    const unsigned change = _sceneChanges;
    const auto overtaken = [this, change] { return change != _sceneChanges; };
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(previous.get()) != nullptr;
    const auto* newTransition = dynamic_cast<TransitionScene*>(next.get());
    // A transition keeps the running scene it was made with running, and exits it itself when it
    // ends. A running scene it does not show (a transition handing over to a transition it
    // entered, or a scene run after the new transition was made), or one that has left already
    // (a switch overtaken as it left), leaves here, as it would for any other scene, and is
    // cleaned up here.
    const bool leaves =
        previous != nullptr && (newTransition == nullptr || !previous->isEntered() ||
                                !newTransition->leavesWith(previous.get()));
    const bool cleanUp = leaves && _sendCleanupToScene;

    // The outgoing scene is told only what it has not been told yet: a switch overtaken before
    // this one may have exited it.
    if (leaves && previous->isEntered()) {
        previous->callInEntry<&Node::onExitTransitionDidStart>();
        if (overtaken()) {
            return;
        }
        if (previous->isEntered()) {
            previous->callMarked(false);
            if (overtaken()) {
                return;
            }
        }
    }

    // A transition that handed its incoming scene over has entered it already, and the scene
    // learns here that its transition finished, once it is the running scene: what it then asks
    // for (another transition) starts from it. It learns so before the transition is cleaned up
    // with its outgoing scene, so that what its callback carries out of that scene without
    // cleanup (a HUD that stays on screen) keeps its actions and timers. Any other switch cleans
    // the outgoing scene up before the new scene enters: a transition replaced before it handed
    // over has exited the scene it entered, and any other scene never entered; those enter here.
    const bool handedOver = runningIsTransition && next->isRunning();
    if (cleanUp && !handedOver) {
        previous->cleanup();
        if (overtaken()) {
            return;
        }
    }

    // The handle holds the new scene before it lets go of the old one: they may be the same.
    _runningScene = next;
    _nextScene = nullptr;

    if (!handedOver) {
        next->callMarked(true);
        if (overtaken()) {
            return;
        }
    }
    next->callInEntry<&Node::onEnterTransitionDidFinish>();
    // Out of the Director since the handover, the transition is cleaned up here even when a call
    // of the incoming scene overtook the switch.
    if (cleanUp && handedOver) {
        previous->cleanup();
    }
}

bool Director::leavesWithRunningScene(const Scene* scene) const {
    if (scene == _runningScene.get()) {
        return true;
    }
    const auto* transition = dynamic_cast<const TransitionScene*>(_runningScene.get());
    return transition != nullptr && transition->leavesWith(scene);
}

void Director::dropScene(Scene* scene) {
    if (scene->isEntered()) {
        scene->callMarked(false);
    }
    scene->cleanup();
}

void Director::releaseScenesLetGo() {
    while (!_scenesLetGo.empty()) {
        std::vector<RefPtr<Scene>> letGo;
        letGo.swap(_scenesLetGo);
        for (RefPtr<Scene>& scene : letGo) {
            scene.reset();
        }
    }
}

void Director::setNotificationNode(Node* node) {
    _notificationNode = node;
}

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    // Four frames per second while paused.
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

void Director::scheduleActionManager() {
    // The smallest priority: actions are stepped before every other per-frame update.
    if (_scheduler != nullptr && _actionManager != nullptr) {
        _scheduler->scheduleUpdate(_actionManager.get(), INT_MIN, false);
    }
}

void Director::end() {
    _purgeDirectorInNextLoop = true;
}

void Director::reset() {
    resetUnlessOvertaken();
}

bool Director::resetUnlessOvertaken() {
    // Inside a frame too, everything goes at once, so that what the caller does next (a scene
    // run, the animation started) stands: the frame holds what it still draws (the scene it
    // renders, the notification node, the statistics labels) until it is over.
    const unsigned change = ++_sceneChanges;
    // The scenes are taken out of the Director before they are told anything, so that what their
    // calls ask for (a scene run, another reset) finds the Director without them; they are held
    // until the reset is over.
    LettingGo lettingGo(this);
    for (Scene* scene : _scenesStack) {
        lettingGo.hold(scene);
    }
    Scene* const running = _runningScene.get();
    Scene* const next = _nextScene;
    // A pending scene that runs with the running scene leaves with it, told once.
    const bool nextLeavesWithRunning = next != nullptr && leavesWithRunningScene(next);
    lettingGo.hold(running);
    lettingGo.hold(next);
    _runningScene.reset();
    _nextScene = nullptr;
    _scenesStack.clear();
    {
        const CallUnderWay call(this);
        if (running != nullptr) {
            dropScene(running);
        }
        if (next != nullptr && !nextLeavesWithRunning) {
            dropScene(next);
        }
    }
    if (change != _sceneChanges) {
        return false;
    }

    _scheduler->unscheduleAll();

    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeAllListeners();
    }

    stopAnimation();

    releaseStatsLabels();
    // Shown again from the next frame with statistics on, on labels built afresh.
    markStatsLabelsOutdated();

    // The loader thread reads files: it ends before the file utilities go.
    if (_textureCache != nullptr) {
        _textureCache->waitForQuit();
    }

    FontFNT::purgeCachedData();
    // Fonts still held by labels keep the library until the last of them goes.
    FontFreeType::shutdownFreeType();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();

    // Forgetting the GL state resets the matrix stacks too: the view's projection is set up again,
    // for what is drawn outside the scene's cameras (the statistics, the notification node).
    GLStateCache::invalidateStateCache();
    if (_openGLView != nullptr) {
        setGLDefaultValues();
    }

    destroyTextureCache();
    return true;
}

void Director::purge() {
    // The Director draws the frame and its view's end stops the frame driver that called it: a
    // purge asked for by a callback of the frame, or of a scene the Director is telling that it
    // enters or leaves, waits for the next turn of the main loop, as end() does.
    if (_callsUnderWay > 0) {
        logMessage(
            "Director::purge: asked for during a frame or a change of scenes; it takes effect at "
            "the next turn of the main loop");
        end();
        return;
    }
    reset();
    if (_openGLView) {
        // end() releases the view itself, so the Director hands its reference over.
        _openGLView.detach()->end();
    }
    release();
}

void Director::restart() {
    // The pool is not drained here: the caller may have made what it runs next before it.
    if (!resetUnlessOvertaken()) {
        return;
    }
    initTextureCache();
    scheduleActionManager();
    if (ScriptEngine* engine = ScriptEngineManager::installedScriptEngine()) {
        int action = kRestartGame;
        BasicScriptData data{this, &action};
        ScriptEvent event{kNodeEvent, &data};
        engine->sendEvent(&event);
    }
}

void Director::releaseStatsLabels() {
    _FPSLabel.reset();
    _drawnBatchesLabel.reset();
    _drawnVerticesLabel.reset();
}

void Director::buildStatsLabels() {
    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";
    if (_FPSLabel != nullptr) {
        fpsString = _FPSLabel->getString();
        drawBatchString = _drawnBatchesLabel->getString();
        drawVerticesString = _drawnVerticesLabel->getString();
        releaseStatsLabels();
        if (FileUtils* fileUtils = FileUtils::getInstance()) {
            fileUtils->purgeCachedEntries();
        }
    }

    // The labels keep their texture themselves, not in the texture cache: a reset lets the
    // cache go, and the statistics show again after it.
    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    RefPtr<Texture2D> texture;
    {
        const auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
        auto made = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (image && made &&
            image->initWithImageData(fpsDigitsImage, static_cast<ssize_t>(fpsDigitsImageSize())) &&
            made->initWithImage(image.get())) {
            texture = std::move(made);
        }
    }
    if (texture == nullptr) {
        logMessage("Director: the statistics image does not decode; no statistics are shown");
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }

    const float scaleFactor = 1.0f / _contentScaleFactor;
    const auto makeLabel = [&](const std::string& text) -> LabelAtlas* {
        LabelAtlas* label = LabelAtlas::create();
        if (label == nullptr) {
            return nullptr;
        }
        // Set before init: the grid is measured there, in pixels of the image.
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture.get(), kFpsCellWidth, kFpsCellHeight, kFpsFirstChar);
        label->setScale(scaleFactor);
        return label;
    };
    _FPSLabel = makeLabel(fpsString);
    _drawnBatchesLabel = makeLabel(drawBatchString);
    _drawnVerticesLabel = makeLabel(drawVerticesString);
    Texture2D::setDefaultAlphaPixelFormat(currentFormat);
    if (_FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        releaseStatsLabels();
        return;
    }
    // New labels show what their first frame counts.
    _shownDrawnBatches = ULONG_MAX;
    _shownDrawnVertices = ULONG_MAX;

    const auto step = static_cast<float>(saturatingTruncate(22 / _contentScaleFactor));
    const Vec2 origin = _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2(0.0f, 0.0f);
    _drawnVerticesLabel->setPosition(Vec2(0.0f, step * 2) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0.0f, step) + origin);
    _FPSLabel->setPosition(origin);
}

Director::StatsLabels Director::drawStats() {
    if (_isStatusLabelUpdated) {
        buildStatsLabels();
        _isStatusLabelUpdated = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr ||
        _drawnVerticesLabel == nullptr) {
        return StatsLabels();
    }
    const float deltaTime = _deltaTime * 0.1f + _prevDeltaTime * 0.9f;
    _prevDeltaTime = deltaTime;
    _frameRate = 1.0f / deltaTime;

    if (_accumDt > 0.1f) {
        _FPSLabel->setString(formatString("%.1f / %.3f", _frameRate, _secondsPerFrame));
        _accumDt = 0.0f;
    }

    // Counted over the running scene of this frame, not over these labels.
    const unsigned long batches = _renderer != nullptr ? _renderer->getDrawnBatches() : 0;
    const unsigned long vertices = _renderer != nullptr ? _renderer->getDrawnVertices() : 0;
    if (batches != _shownDrawnBatches) {
        _drawnBatchesLabel->setString(formatString("GL calls:%6lu", batches));
        _shownDrawnBatches = batches;
    }
    if (vertices != _shownDrawnVertices) {
        _drawnVerticesLabel->setString(formatString("GL verts:%6lu", vertices));
        _shownDrawnVertices = vertices;
    }

    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
    return StatsLabels{_drawnVerticesLabel, _drawnBatchesLabel, _FPSLabel};
}

void Director::setGLDefaultValues() {
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (_renderer != nullptr) {
        _renderer->setDepthTest(false);
    }
    setProjection(_projection);
}

void Director::setViewport() {
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::setProjection(Projection projection) {
    Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
        case Projection::_2D: {
            Mat4 orthoMatrix;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024,
                                              &orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            float zeye = getZEye();
            Mat4 matrixPerspective;
            Mat4 matrixLookup;
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2,
                                    &matrixPerspective);
            Vec3 eye(size.width / 2, size.height / 2, zeye);
            Vec3 center(size.width / 2, size.height / 2, 0.0f);
            Vec3 up(0.0f, 1.0f, 0.0f);
            Mat4::createLookAt(eye, center, up, &matrixLookup);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixPerspective);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixLookup);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
        default:
            break;
    }
    _projection = projection;
    GLStateCache::setProjectionMatrixDirty();
    // Scenes fit their default cameras to the new projection.
    dispatchDirectorEvent(_eventProjectionChanged);
}

void Director::dispatchDirectorEvent(EventCustom* event) {
    if (_eventDispatcher != nullptr && event != nullptr) {
        _eventDispatcher->dispatchEvent(event);
    }
}

void Director::initMatrixStacks() {
    for (std::vector<Mat4>* stack :
         {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->reserve(kMatrixStackCapacity);
        stack->push_back(Mat4::IDENTITY);
    }
}

void Director::resetMatrixStacks() {
    initMatrixStacks();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back() = Mat4::IDENTITY;
    }
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back() *= mat;
    }
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const {
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) {
        return _projectionMatrixStack.back();
    }
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE) {
        return _textureMatrixStack.back();
    }
    return _modelViewMatrixStack.back();
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor,
                _winSizeInPoints.height * _contentScaleFactor);
}

float Director::getZEye() const {
    return _winSizeInPoints.height / kZEyeDivisor;
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _isStatusLabelUpdated = true;
    }
}

void Director::glToClipTransform(Mat4* transformOut) const {
    if (transformOut == nullptr) {
        return;
    }
    *transformOut = _projectionMatrixStack.back() * _modelViewMatrixStack.back();
}

Vec2 Director::convertToGL(const Vec2& uiPoint) {
    Mat4 transform;
    glToClipTransform(&transform);
    Mat4 transformInv = transform.getInversed();

    // The clip depth of the plane z = 0.
    float zClip = transform.m[14] / transform.m[15];

    // The window size is the view's design resolution size.
    const Size& glSize = _winSizeInPoints;
    Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height,
                   zClip, 1);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 Director::convertToUI(const Vec2& glPoint) {
    Mat4 transform;
    glToClipTransform(&transform);

    Vec4 clipCoord;
    Vec4 glCoord(glPoint.x, glPoint.y, 0.0f, 1.0f);
    transform.transformVector(glCoord, &clipCoord);
    float factor = 1.0f / clipCoord.w;

    const Size& glSize = _winSizeInPoints;
    return Vec2(glSize.width * (clipCoord.x * factor * 0.5f + 0.5f),
                glSize.height * (-clipCoord.y * factor * 0.5f + 0.5f));
}

}  // namespace engine
