#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/TimerTargetSelector.h"
#include "engine/core/Vector.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine {

class Action;
class ActionManager;
class ChildWalk;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

/// The element of the scene graph and the base of everything visible. A node has a position,
/// rotation, scale, skew, anchor point and content size, which it turns lazily into matrices; it
/// holds its children (retained, drawn in local z-order), enters and leaves the running scene
/// through the lifecycle calls, and is traversed once a frame by visit, which brings the
/// model-view transforms up to date and lets every node queue its render commands in draw.
class Node : public Ref {
public:
    /// The tag of a node the caller has not tagged.
    static const int INVALID_TAG = -1;

    /// Bits of the visit flags passed from parent to child.
    enum : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();

    ~Node() override;

    /// "<Node | Tag = %d" with the tag.
    virtual std::string getDescription() const;

    /// Re-sorts this node among its siblings when the order changes.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    /// Stores the local z-order and nothing else.
    virtual void storeLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    /// The order key of the node's render commands.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    /// The X scale.
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    /// The position as a fraction of the parent's content size, applied during the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getNormalizedPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ);
    virtual float getPositionZ() const;
    virtual float getVertexZ() const;

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;

    /// (0, 0) is the lower-left corner of the content, (1, 1) the upper-right one.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;

    /// An invisible node is not drawn, and neither are its children.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;

    /// Degrees; a positive angle turns the node clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const;
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;
    /// Turns the node's x axis alone.
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX);
    virtual float getRotationSkewX() const;
    virtual float getRotationX() const;
    /// Turns the node's y axis alone.
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY);
    virtual float getRotationSkewY() const;
    virtual float getRotationY() const;

    /// When set, the position names the lower-left corner instead of the anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    /// Adds a child with its own local z-order and name. Null, this node and its ancestors are
    /// refused with a log line, and so is a node that has a parent, this one or another: a node
    /// has at most one parent, and a caller moves a node by removing it from its old parent
    /// first. A node whose removal is under way (its exit calls or its cleanup are running) has
    /// left already, and may be put back or moved. A child added to a running node enters before
    /// this returns.
    ///
    /// The calls that call out to a child or a draw, and that code outside the engine makes on a
    /// node directly (the additions, the removals, enumerateChildren and visit), are not virtual:
    /// each holds this node through the whole call and runs, inside that hold, the part a
    /// subclass overrides (doAddChild, doRemoveChild, doRemoveAllChildren, doVisit). Whatever the
    /// calls let go of, no override, present or future, works on a node they freed.
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    /// Sets the child's tag; its name is left alone.
    void addChild(Node* child, int localZOrder, int tag);
    /// Sets the child's name; its tag is left alone.
    void addChild(Node* child, int localZOrder, const std::string& name);
    /// The first child with the tag, or null.
    virtual Node* getChildByTag(int tag) const;
    /// The first child with the name, or null.
    virtual Node* getChildByName(const std::string& name) const;
    /// Calls callback for every node that the pattern names, until it returns true. The pattern
    /// is a regular expression matched against whole names: "//" in front searches at any depth,
    /// "a/b" names b under a, and "/.." at the end names the children of alphanumeric children.
    /// An invalid expression matches nothing (with a log line).
    void enumerateChildren(const std::string& name,
                           const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren();
    virtual const Vector<Node*>& getChildren() const;
    virtual std::size_t getChildrenCount() const;
    /// Stores the parent (not retained); the additions and removals call it, each with the
    /// children vector it agrees with. Called from elsewhere, it changes only the pointer.
    virtual void setParent(Node* parent);
    virtual Node* getParent();
    virtual const Node* getParent() const;

    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    /// A child that is not present is ignored. A running child exits first; with cleanup its
    /// actions and timers are dropped.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    /// Gives the child a new local z-order and a fresh order of arrival, so it goes behind its
    /// siblings of equal z-order.
    virtual void reorderChild(Node* child, int localZOrder);
    /// Sorts the children into drawing order when a change asked for it.
    virtual void sortAllChildren();

    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual std::string getName() const;
    virtual void setName(const std::string& name);

    /// An untyped pointer the node does not own.
    virtual void* getUserData();
    virtual const void* getUserData() const;
    virtual void setUserData(void* userData);
    /// An object the node retains.
    virtual Ref* getUserObject();
    virtual const Ref* getUserObject() const;
    virtual void setUserObject(Ref* userObject);

    /// Takes the shared program state of the program.
    virtual void setGLProgram(GLProgram* glProgram);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }

    /// True between onEnter and onExit.
    virtual bool isRunning() const;
    /// The node enters the running scene: its callback, then its children, then its timers and
    /// actions resume.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    /// The node leaves the running scene: its callback, its timers and actions pause, then its
    /// children.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /// Drops the actions and timers of this node and of every descendant.
    ///
    /// Each of these calls, visit, removeAllChildren and enumerateChildren reaches every child
    /// present when it begins that is still this node's child when its turn comes, exactly once
    /// and in the order the children had then, whatever the calls it makes remove, add, put back
    /// or reorder; a child added meanwhile gets nothing from it. Neither does a child that was
    /// told meanwhile what the call would tell it (put back, or moved through a running node and
    /// back): every node's onEnter and onExit alternate, it hears once in each entry that its
    /// transition finished, a cleanup reaches it once, and a child ends running exactly when
    /// its parent does. A call that a callback of its own overtakes (the node was exited, and
    /// perhaps entered again) stops there.
    ///
    /// What a call is still to touch after a callback returns stays alive and whole, whatever
    /// the callback lets go of: each of these walks holds the node it walks and the child whose
    /// turn it is, an addition or a removal holds the node and the child, overrides included, a
    /// visit from outside the walks holds its node, and a node that leaves during a visit, which
    /// holds nothing per child, is kept until the outermost visit is over and what it queued is
    /// rendered. So each lifecycle call is made on a node its caller holds, as the walks,
    /// additions, removals and the Director do; a caller that makes one itself holds the node
    /// through it.
    ///
    /// An override of onEnter, onEnterTransitionDidFinish, onExitTransitionDidStart, onExit or
    /// cleanup calls its base class's once, before or after its own work: the base resumes or
    /// pauses the node, drops its actions and timers, and passes the call on to the children.
    /// The walks, additions and removals mark a node entered or exited before its onEnter or
    /// onExit is called, so work an override does before the base's already sees the node so;
    /// should that work take the node out or put it back, the base's call that follows does
    /// nothing, as the later calls decided where the node stands. Without the base's call the
    /// call stops at the override. A node whose onEnter does not reach Node::onEnter has
    /// entered but does not run and enters none of its children; it hears onExit when it
    /// leaves. One whose onExit does not reach Node::onExit has exited but is not paused, and
    /// its children stay entered and running; when it enters again, they leave and enter with
    /// it, as do those of a node that its exit put back before the base's. One whose cleanup does
    /// not reach Node::cleanup keeps its actions and timers and those of its descendants, and an
    /// action keeps the node it runs on. The engine frees nothing early either way, and tells a
    /// child that has not entered no transition.
    virtual void cleanup();

    /// Queues the node's render commands; nothing in a plain node.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    /// Brings the model-view transform up to date and draws this node between its children of
    /// negative and of other local z-order. A visit made from outside the walks (the root of a
    /// frame, a scene visited by a render texture's draw, a node visited on its own) holds the
    /// node through it, and should the visit have let go of the node's last holder, keeps it
    /// until what it queued is rendered.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void visit();

    /// The scene at the root of this node's parent chain; null without a parent, or when the
    /// root is no scene.
    virtual Scene* getScene() const;
    /// The content rectangle in the parent's space, axis-aligned.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    /// Takes this node's listeners off the old dispatcher; they are removed, not carried over.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }

    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager();
    virtual const ActionManager* getActionManager() const;
    /// Starts the action on this node; it is stepped while the node is running.
    virtual Action* runAction(Action* action);
    Action* getActionByTag(int tag);
    /// How many actions the node has, running or paused (a sequence counts as one).
    int getNumberOfRunningActions() const;
    void stopAllActions();

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler();
    virtual const Scheduler* getScheduler() const;
    /// The per-frame update of this node, calling update with each frame's time step.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// Calls selector on this node every interval seconds, for ever.
    void schedule(ScheduleSelector selector, float interval);
    void unschedule(ScheduleSelector selector);

    /// Lets this node's timers, actions and listeners run again (not its children's).
    virtual void resume();
    /// Stops this node's timers, actions and listeners (not its children's).
    virtual void pause();
    /// The per-frame update: steps the node's components.
    virtual void update(float delta);
    virtual void updateTransform();

    /// The local transform, rebuilt when a setter changed it.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /// Replaces the local transform until the next setter changes it.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const;
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const;
    /// A matrix applied after the local transform; null removes it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    /// False when a component of that name is already attached.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    virtual GLubyte getOpacity() const;
    virtual GLubyte getDisplayedOpacity() const;
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    /// Whether the children take this node's displayed opacity into theirs.
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    /// Whether the children take this node's displayed colour into theirs.
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const;

    /// The node is drawn only by cameras whose flag shares a bit with the mask.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    virtual bool init();

    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    /// Each callback runs first in its lifecycle call.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    /// Whether the camera being drawn (if any) draws this node.
    bool isVisitableByVisitingCamera() const;

protected:
    Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// The parts of the public calls above that a subclass overrides, each run inside its call's
    /// hold; an override calls its base class's part for the node's work.
    virtual void doAddChild(Node* child, int localZOrder, int tag);
    virtual void doAddChild(Node* child, int localZOrder, const std::string& name);
    virtual void doRemoveChild(Node* child, bool cleanup);
    virtual void doRemoveAllChildren(bool cleanup);
    /// A walk over the children visits each child with this directly: the visit from outside
    /// holds its root, and its scope keeps what leaves.
    virtual void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);

    /// Whether an addition to this node refuses child, saying why in one log line from caller:
    /// null, this node or one of its ancestors, or a node that has a parent, named with that
    /// parent. A child that a removal is stepping out has none it stays with, as a call of that
    /// removal may put it back or move it.
    bool refusesChild(const Node* child, const char* caller) const;

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    /// Pushes the displayed colour and opacity into the node's vertices; nothing here.
    virtual void updateColor();

    /// Brings the model-view transform up to date from the parent's (only when the visiting
    /// camera draws the node, as isVisitableByVisitingCamera answered); answers the flags for
    /// the children.
    uint32_t applyParentFlags(const Mat4& parentTransform, uint32_t parentFlags,
                              bool visibleByCamera);
    Mat4 composeModelView(const Mat4& parentTransform) const;
    /// One level of a visit: the children below z-order 0, this node's draw (when the visiting
    /// camera sees it), then the other children, all under the node's model-view transform.
    /// Every child present when it begins that is still this node's child when its turn comes is
    /// visited once, whatever the draws remove, add or reorder; a child added meanwhile waits
    /// for the next visit.
    void visitChildrenAndDraw(Renderer* renderer, uint32_t flags, bool visibleByCamera);
    /// The same, as the node's own visit makes it.
    void visitLevel(Renderer* renderer, uint32_t flags, bool visibleByCamera);
    /// The same walk over every child but except, without this node's draw: for a node that
    /// draws its children inside its own draw.
    void visitChildren(Renderer* renderer, const Mat4& transform, uint32_t flags,
                       const Node* except);

    /// The common end of every addChild, for a child that refusesChild accepted.
    void attachChild(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    /// Whether a child added now enters: this node runs, or is entering its children.
    bool childrenRun() const;
    /// Whether the node's parent is stepping it out: a removal of it asked for meanwhile is that
    /// one, which decides where the node ends up once its calls are over.
    static bool removalUnderWay(const Node* node) { return node->_beingRemoved; }
    /// Enters a child just added or put back, which has not entered, as childrenRun() asks.
    void enterAddedChild(Node* child);
    void detachChild(Node* child, std::ptrdiff_t index, bool doCleanup);
    /// A lifecycle call as a walk, an addition or a removal makes it, on a node it holds, marked
    /// with the node's entry: should the override's own work before the base's exit the node
    /// (and perhaps enter it again), the base's call then does nothing.
    template <void (Node::*call)()>
    void callInEntry();
    /// onEnter (or onExit) the same way, the node marked entered (or exited) before the call, so
    /// that what an override does before the base's already sees it so.
    void callMarked(bool enter);
    /// The number of the onEnter or onExit call under way, which the base's call takes: the one
    /// its caller marked, or a new one marked now for a direct call; 0 when the marked call was
    /// overtaken before it reached the base's.
    unsigned takeCall(bool entering);
    /// Marks the node entered (or exited) and numbers the call.
    unsigned mark(bool entering);
    /// Whether a transition call is still in the entry its caller marked (a direct call is).
    bool takeEntry();
    /// Takes the child at index out of the vector.
    void eraseChild(std::size_t index);
    /// Steps a leaving child through its exit calls (when it has entered) and its cleanup, then
    /// clears its parent; it stays in the vector. A child that a call puts back, here or under
    /// another node, stays where it was put, running exactly when its new parent does; the
    /// cleanup asked for still reaches it.
    void exitAndDetach(Node* child, bool doCleanup);

    /// Marks the local transform and its inverse for rebuilding.
    void markTransformDirty() { _transformUpdated = _transformDirty = _inverseDirty = true; }
    void updateRotationQuat();
    void updateRotation3D();

    // Read by every visit, kept together so that a visit touches few cache lines.
    bool _visible = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    bool _reorderChildDirty = false;
    unsigned short _cameraMask = 1;
    int _localZOrder = 0;
    // Set while removeAllChildren steps the children out: those that left are still in the vector
    // until all have, so a walk that begins meanwhile goes over a copy, which passes over them.
    bool _childrenLeaving = false;
    // How many walks over the children are under way: a change to them looks for walks to hand a
    // copy only while there are any. Once at the ceiling it stays there, and every change looks.
    std::uint16_t _walksOver = 0;
    static constexpr std::uint16_t kWalksOverCeiling = UINT16_MAX;
    Director* _director;
    Vector<Node*> _children;
    Mat4 _modelViewTransform;

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    Quaternion _rotationQuat;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    mutable Mat4 _transform;
    mutable Mat4 _inverse;
    Mat4 _additionalTransform;
    // Together after the matrices rather than each after its own, where alignment left three
    // bytes unused each time: a larger node makes each frame's visit of a large tree slower.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _useAdditionalTransform = false;
    float _globalZOrder = 0.0f;
    Node* _parent = nullptr;
    std::string _name;
    std::size_t _hashOfName = 0;
    void* _userData = nullptr;
    // The destructor lets the handles go in an order of its own, not in reverse declaration
    // order.
    RefPtr<Ref> _userObject;
    RefPtr<GLProgramState> _glProgramState;
    // From here to the cleanup numbers, read by every lifecycle call: kept together, so that a
    // walk over a large tree touches few cache lines of each node.
    // Counts the onEnter and onExit calls: one that finds it changed after calling out was
    // overtaken.
    unsigned _enterExitCalls = 0;
    // The onEnter or onExit call, or the entry of the transition call, that callInEntry marked
    // and whose base's call has not begun; 0 when none.
    unsigned _markedCall = 0;
    bool _running = false;
    // Set from the start of onEnter to the start of onExit, before either calls out (by their
    // caller, before an override runs, or by the base's for a direct call): what the walks,
    // additions and removals ask to tell a node onEnter or onExit in turn.
    bool _entered = false;
    // Set while onEnter walks the children.
    bool _enteringChildren = false;
    // Set while the parent steps this node out; a removal asked for meanwhile is that one.
    bool _beingRemoved = false;
    // The tag and the order of arrival fill the room that the alignment of the next members leaves
    // here and below: a larger node makes each frame's visit of a large tree slower.
    int _tag = INVALID_TAG;
    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;
    // The numbers of the last cleanup and onEnterTransitionDidFinish calls that reached the node:
    // a walk passes over a child that a call of its kind reached after the walk began (taken out
    // and put back, say).
    std::uint64_t _cleanedUpBy = 0;
    std::uint64_t _transitionFinishedBy = 0;
    // The number of the onEnter call that began the node's last entry: a child whose entry is
    // older than its parent's missed the parent's exit.
    std::uint64_t _enteredBy = 0;
    ComponentContainer* _componentContainer = nullptr;
    GLubyte _displayedOpacity = 255;
    GLubyte _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _isTransitionFinished = false;
    int _orderOfArrival = 0;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    /// The order of arrival the next added or re-ordered child gets; one for the program.
    static int s_globalOrderOfArrival;
    /// How many calls of onEnter, onEnterTransitionDidFinish and cleanup the program has made,
    /// which number them.
    static std::uint64_t s_lifecycleCalls;

    // Every walk over the children that calls out goes through it, and it reads the children and
    // the parent pointer directly on the frame path.
    friend class ChildWalk;
    // The lifecycle calls they make on the scenes and the grid node they hold go through the
    // same marking as the walks', so that an override working before the base's sees its node
    // marked, and the base's does nothing once that work overtook the call.
    friend class Director;
    friend class TransitionScene;
    friend class TransitionGridProxy;
};

}  // namespace engine
