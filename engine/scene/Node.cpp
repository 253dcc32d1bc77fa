#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <regex>
#include <utility>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/core/ComponentContainer.h"
#include "engine/core/Director.h"
#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Scene.h"
#include "engine/scene/VisitScope.h"

namespace engine {

namespace {

// parent × local for a planar local transform: the products with its zero entries are left
// out, which changes no value of the result.
void multiplyByPlanar(const Mat4& parent, const Mat4& local, Mat4* product) {
    const float* p = parent.m;
    const float* l = local.m;
    float* d = product->m;
    for (int r = 0; r < 4; ++r) {
        d[r] = p[r] * l[0] + p[4 + r] * l[1];
        d[4 + r] = p[r] * l[4] + p[4 + r] * l[5];
        d[8 + r] = p[8 + r] * l[10];
        d[12 + r] = p[r] * l[12] + p[4 + r] * l[13] + p[8 + r] * l[14] + p[12 + r];
    }
}

// Drawing order among siblings: local z-order, then order of arrival.
bool childDrawOrderLess(Node* a, Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() &&
            a->getOrderOfArrival() < b->getOrderOfArrival());
}

// The index of child, looked for at index first: a call out may have moved it within the
// vector or taken it out (-1).
std::ptrdiff_t findChild(const Vector<Node*>& children, Node* child, std::size_t index) {
    if (index < children.size() && children.at(index) == child) {
        return static_cast<std::ptrdiff_t>(index);
    }
    return children.getIndex(child);
}

// The channel of a colour or the opacity after the parent's: real × parent / 255, truncated.
GLubyte cascaded(GLubyte real, GLubyte parent) {
    return static_cast<GLubyte>(static_cast<int>(real * parent / 255.0));
}

// The children of node matching the level's expression; below the last level, their children
// matching the next one. True when the callback stopped the walk.
bool enumerateLevel(const Node* node, const std::vector<std::regex>& levels, std::size_t level,
                    const std::function<bool(Node*)>& callback) {
    const bool last = level + 1 == levels.size();
    return ChildWalk::forEach(node, [&](Node* child) {
        return std::regex_match(child->getName(), levels[level]) &&
               (last ? callback(child) : enumerateLevel(child, levels, level + 1, callback));
    });
}

// The same on node, then on every descendant in depth-first order.
bool enumerateRecursively(const Node* node, const std::vector<std::regex>& levels,
                          const std::function<bool(Node*)>& callback) {
    return enumerateLevel(node, levels, 0, callback) || ChildWalk::forEach(node, [&](Node* child) {
               return enumerateRecursively(child, levels, callback);
           });
}

// Holds a node through a visit made from outside the walks. Should the visit have let go of every
// other holder, the node is kept until what it queued is rendered, as the commands live in it.
class VisitHold {
public:
    explicit VisitHold(Node* node) : _node(node) { _node->retain(); }
    ~VisitHold() {
        if (_node->getReferenceCount() == 1) {
            VisitScope::keepUntilRendered(_node);
        }
        _node->release();
    }
    VisitHold(const VisitHold&) = delete;
    VisitHold& operator=(const VisitHold&) = delete;

private:
    Node* const _node;
};

// Marks the lifecycle call a caller makes on a node for its base's call to take. A call of the same
// node under way, whose override has not reached the base's yet, gets its mark back once this one
// is over, also when it throws, and its base then finds whether it was overtaken.
class MarkScope {
public:
    MarkScope(unsigned* mark, unsigned value) : _mark(mark), _outer(*mark) { *mark = value; }
    ~MarkScope() { *_mark = _outer; }
    MarkScope(const MarkScope&) = delete;
    MarkScope& operator=(const MarkScope&) = delete;

private:
    unsigned* const _mark;
    const unsigned _outer;
};

}  // namespace

int Node::s_globalOrderOfArrival = 1;
std::uint64_t Node::s_lifecycleCalls = 0;

Node::Node()
    : _director(Director::getInstance()),
      _scheduler(_director->getScheduler()),
      _actionManager(_director->getActionManager()),
      _eventDispatcher(_director->getEventDispatcher()) {}

Node::~Node() {
    // A node's end runs in this order, which the handles' own destruction (reverse declaration
    // order) would not keep: the user object and the program state go first; the action manager
    // and the scheduler forget the node before the node lets go of them, and its listeners leave
    // the dispatcher before the node lets go of it.
    _userObject.reset();
    _glProgramState.reset();
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    removeAllComponents();
    delete _componentContainer;
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    _actionManager.reset();
    _scheduler.reset();
    _eventDispatcher->removeListenersForNode(this);
    _eventDispatcher.reset();
}

Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    return autoreleasedOrNull(node, node != nullptr && node->init());
}

bool Node::init() {
    return true;
}

std::string Node::getDescription() const {
    return formatString("<Node | Tag = %d", _tag);
}

// ---- z-order ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) {
        return;
    }
    _localZOrder = localZOrder;
    if (_parent != nullptr) {
        _parent->reorderChild(this, localZOrder);
    }
    _eventDispatcher->setDirtyForNode(this);
}

void Node::setZOrder(int localZOrder) {
    setLocalZOrder(localZOrder);
}

void Node::storeLocalZOrder(int localZOrder) {
    _localZOrder = localZOrder;
}

int Node::getLocalZOrder() const {
    return _localZOrder;
}

int Node::getZOrder() const {
    return getLocalZOrder();
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        _eventDispatcher->setDirtyForNode(this);
    }
}

float Node::getGlobalZOrder() const {
    return _globalZOrder;
}

// ---- scale ----

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
}

float Node::getScaleX() const {
    return _scaleX;
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
}

float Node::getScaleY() const {
    return _scaleY;
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

float Node::getScaleZ() const {
    return _scaleZ;
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

float Node::getScale() const {
    return _scaleX;
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// ---- position ----

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

const Vec2& Node::getPosition() const {
    return _position;
}

const Vec2& Node::getNormalizedPosition() const {
    return _normalizedPosition;
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const {
    if (x != nullptr) {
        *x = _position.x;
    }
    if (y != nullptr) {
        *y = _position.y;
    }
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

float Node::getPositionX() const {
    return _position.x;
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

float Node::getPositionY() const {
    return _position.y;
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, _positionZ);
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setVertexZ(float vertexZ) {
    setPositionZ(vertexZ);
}

float Node::getPositionZ() const {
    return _positionZ;
}

float Node::getVertexZ() const {
    return getPositionZ();
}

// ---- skew ----

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markTransformDirty();
}

float Node::getSkewX() const {
    return _skewX;
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markTransformDirty();
}

float Node::getSkewY() const {
    return _skewY;
}

// ---- anchor point and content size ----

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    _anchorPointInPoints =
        Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

const Vec2& Node::getAnchorPoint() const {
    return _anchorPoint;
}

const Vec2& Node::getAnchorPointInPoints() const {
    return _anchorPointInPoints;
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints =
        Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    _contentSizeDirty = true;
}

const Size& Node::getContentSize() const {
    return _contentSize;
}

// ---- visibility ----

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // A node that was hidden missed the visits that would have refreshed its model-view.
    if (_visible) {
        markTransformDirty();
    }
}

bool Node::isVisible() const {
    return _visible;
}

// ---- rotation ----

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) {
        return;
    }
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    updateRotationQuat();
}

float Node::getRotation() const {
    return _rotationZ_X;
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_Y = _rotationZ_X = rotation.z;
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const {
    return Vec3(_rotationX, _rotationY, _rotationZ_X);
}

void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

Quaternion Node::getRotationQuat() const {
    return _rotationQuat;
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationX(float rotationX) {
    setRotationSkewX(rotationX);
}

float Node::getRotationSkewX() const {
    return _rotationZ_X;
}

float Node::getRotationX() const {
    return getRotationSkewX();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationY(float rotationY) {
    setRotationSkewY(rotationY);
}

float Node::getRotationSkewY() const {
    return _rotationZ_Y;
}

float Node::getRotationY() const {
    return getRotationSkewY();
}

void Node::updateRotationQuat() {
    const float halfRadX = _rotationX / 2.0f * kDegreesToRadians;
    const float halfRadY = _rotationY / 2.0f * kDegreesToRadians;
    // A rotation-skewed node keeps its Z rotation out of the quaternion; the local transform
    // applies it to each axis apart. The angle is negated so that positive turns clockwise.
    const float halfRadZ =
        _rotationZ_X == _rotationZ_Y ? -(_rotationZ_X / 2.0f * kDegreesToRadians) : 0.0f;
    const float cx = std::cos(halfRadX);
    const float sx = std::sin(halfRadX);
    const float cy = std::cos(halfRadY);
    const float sy = std::sin(halfRadY);
    const float cz = std::cos(halfRadZ);
    const float sz = std::sin(halfRadZ);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const float x = _rotationQuat.x;
    const float y = _rotationQuat.y;
    const float z = _rotationQuat.z;
    const float w = _rotationQuat.w;
    _rotationX =
        std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    // Rounding can carry the sine just past ±1, where asin has no answer.
    float sinY = 2.0f * (y * w - x * z);
    if (sinY > 1.0f) {
        sinY = 1.0f;
    } else if (sinY < -1.0f) {
        sinY = -1.0f;
    }
    _rotationY = std::asin(sinY) * kRadiansToDegrees;
    // atan2 keeps the quadrant, so 135 degrees reads back as 135 and not as -45.
    _rotationZ_X = _rotationZ_Y =
        -std::atan2(2.0f * (z * w + x * y), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

bool Node::isIgnoreAnchorPointForPosition() const {
    return _ignoreAnchorPointForPosition;
}

// ---- children ----

void Node::addChild(Node* child) {
    // A null child goes on to the common entry, which refuses it with the others.
    addChild(child, child != nullptr ? child->getLocalZOrder() : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    static const std::string noName;
    addChild(child, localZOrder, child != nullptr ? child->_name : noName);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Here, before any override's part, so that none takes a child the rules refuse.
    if (refusesChild(child, "Node::addChild")) {
        return;
    }
    // Held: the child's entry may let go of this node, and an override goes on after it.
    const RefPtr<Node> held(this);
    doAddChild(child, localZOrder, tag);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (refusesChild(child, "Node::addChild")) {
        return;
    }
    const RefPtr<Node> held(this);
    doAddChild(child, localZOrder, name);
}

bool Node::refusesChild(const Node* child, const char* caller) const {
    if (child == nullptr) {
        logMessage("%s: the child is null", caller);
        return true;
    }
    // One whose removal is under way keeps its parent pointer until its exit calls are over, and
    // a call of theirs may put it back or move it.
    if (const Node* parent = child->_parent; parent != nullptr && !child->_beingRemoved) {
        logMessage(
            "%s: the node '%s' (tag %d) already has a parent, '%s' (tag %d); a node is removed "
            "from its parent before it is added again",
            caller, child->_name.c_str(), child->_tag, parent->_name.c_str(), parent->_tag);
        return true;
    }
    for (const Node* node = this; node != nullptr; node = node->_parent) {
        if (node == child) {
            logMessage("%s: a node cannot be a child of itself or of its descendants", caller);
            return true;
        }
    }
    return false;
}

void Node::doAddChild(Node* child, int localZOrder, int tag) {
    attachChild(child, localZOrder, tag, std::string(), true);
}

void Node::doAddChild(Node* child, int localZOrder, const std::string& name) {
    attachChild(child, localZOrder, INVALID_TAG, name, false);
}

void Node::attachChild(Node* child, int localZOrder, int tag, const std::string& name,
                       bool setTag) {
    // Where the child may still sit: a child put back by a call of its own removal sits where it
    // leaves, and the removal stops there; one that left in the removal of all of this node's
    // children under way may sit where it was. It is put back once, at the end, and that place
    // goes once it has this one, as that place may hold it alone.
    Node* const left = child->_beingRemoved ? child->_parent : _childrenLeaving ? this : nullptr;
    child->_beingRemoved = false;
    if (_children.empty()) {
        _children.reserve(4);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    if (left != nullptr) {
        const std::ptrdiff_t place = left->_children.getIndex(child);
        if (place != -1 &&
            !(left == this && static_cast<std::size_t>(place) + 1 == _children.size())) {
            left->eraseChild(static_cast<std::size_t>(place));
        }
    }
    child->_localZOrder = localZOrder;

    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }

    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    if (childrenRun() && !child->_entered) {
        enterAddedChild(child);
    }

    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

bool Node::childrenRun() const {
    // While this node enters its children, one added meanwhile is not among those the walk
    // reaches, so it enters as it would under a running node.
    return _running || (_enteringChildren && _entered);
}

void Node::enterAddedChild(Node* child) {
    // Held: the child's onEnter may take it out again, or take this node out of the tree with it,
    // and then it is told nothing more, as that ended the entry this addition began; nor when it
    // came back meanwhile, and was told by that addition.
    const RefPtr<Node> held(child);
    const std::uint64_t before = s_lifecycleCalls;
    const unsigned entry = child->_enterExitCalls + 1;
    child->callMarked(true);
    if (child->_enterExitCalls == entry && _isTransitionFinished && child->_parent == this &&
        child->_transitionFinishedBy <= before) {
        child->callInEntry<&Node::onEnterTransitionDidFinish>();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const std::size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name,
                             const std::function<bool(Node*)>& callback) const {
    const std::size_t length = name.length();
    std::string path = name;
    bool searchRecursively = false;
    if (length >= 3) {
        std::size_t start = 0;
        std::size_t end = length;
        searchRecursively = name[0] == '/' && name[1] == '/';
        if (searchRecursively) {
            start = 2;
        }
        const bool searchFromParent = length > 3 && name.compare(length - 3, 3, "/..") == 0;
        if (searchFromParent) {
            end = std::max(start, length - 3);
        }
        path = name.substr(start, end - start);
        // The name is then looked for among the children of every alphanumeric child.
        if (searchFromParent) {
            path.insert(0, "[[:alnum:]]+/");
        }
    }

    // The pattern is the caller's text: one that is no valid expression (or too costly to
    // match) matches nothing rather than throwing out of the engine.
    try {
        // One expression per level of the path, each matched against whole names.
        std::vector<std::regex> levels;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = path.find('/', start);
            levels.emplace_back(
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        if (searchRecursively) {
            // This node's children are walked twice, and a callback of the first walk may let go
            // of it.
            const RefPtr<Node> held(const_cast<Node*>(this));
            enumerateRecursively(this, levels, callback);
        } else {
            enumerateLevel(this, levels, 0, callback);
        }
    } catch (const std::regex_error& error) {
        logMessage("Node::enumerateChildren: '%s' is not a usable pattern (%s)", name.c_str(),
                   error.what());
    }
}

Vector<Node*>& Node::getChildren() {
    return _children;
}

const Vector<Node*>& Node::getChildren() const {
    return _children;
}

std::size_t Node::getChildrenCount() const {
    return _children.size();
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

Node* Node::getParent() {
    return _parent;
}

const Node* Node::getParent() const {
    return _parent;
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    // Held: the child's exit or cleanup may let go of this node, and an override goes on after
    // it.
    const RefPtr<Node> held(this);
    doRemoveChild(child, cleanup);
}

void Node::doRemoveChild(Node* child, bool cleanup) {
    if (_children.empty()) {
        return;
    }
    const std::ptrdiff_t index = _children.getIndex(child);
    if (index != -1) {
        detachChild(child, index, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Held: the children's exit calls and cleanups may let go of this node, and an override goes
    // on after them.
    const RefPtr<Node> held(this);
    doRemoveAllChildren(cleanup);
}

void Node::doRemoveAllChildren(bool cleanup) {
    // Every child present now leaves exactly once, in vector order, also when its calls remove
    // it or a sibling; one that is already leaving is left to the removal under way. Children
    // added by the calls stay.
    if (_children.empty()) {
        return;
    }
    ChildWalk walk(this);
    // Those that left stay in the vector until all have, so that emptying it moves nothing. Then
    // they are erased, also when a call throws, so that parents and children agree after it.
    class Leaving {
    public:
        explicit Leaving(Node* node) : _node(node), _before(node->_childrenLeaving) {
            _node->_childrenLeaving = true;
        }
        ~Leaving() {
            _node->_childrenLeaving = _before;
            // From the back, so that emptying the whole vector moves nothing.
            for (std::size_t i = _node->_children.size(); i-- > 0;) {
                if (_node->_children.at(i)->_parent != _node) {
                    _node->eraseChild(i);
                }
            }
        }
        Leaving(const Leaving&) = delete;
        Leaving& operator=(const Leaving&) = delete;

    private:
        Node* const _node;
        const bool _before;
    };
    const Leaving leaving(this);
    for (; Node* child = walk.current(); walk.advance()) {
        if (!child->_beingRemoved) {
            exitAndDetach(child, cleanup);
        }
    }
}

void Node::detachChild(Node* child, std::ptrdiff_t index, bool doCleanup) {
    // Asked again by the child's own exit or cleanup: the removal under way finishes the job.
    if (child->_beingRemoved) {
        return;
    }
    // The child is held through its callbacks, which may themselves remove it. Once they are
    // over, also when one throws, it leaves its place here unless it is still this node's child;
    // put back meanwhile, it has left its place already.
    class Erasing {
    public:
        Erasing(Node* node, Node* child, std::size_t index)
            : _node(node), _child(child), _index(index) {}
        ~Erasing() {
            const std::ptrdiff_t now = findChild(_node->_children, _child.get(), _index);
            if (now != -1 && _child->_parent != _node) {
                _node->eraseChild(static_cast<std::size_t>(now));
            }
        }
        Erasing(const Erasing&) = delete;
        Erasing& operator=(const Erasing&) = delete;

    private:
        Node* const _node;
        const RefPtr<Node> _child;
        const std::size_t _index;
    };
    const Erasing erasing(this, child, static_cast<std::size_t>(index));
    exitAndDetach(child, doCleanup);
}

void Node::eraseChild(std::size_t index) {
    ChildWalk::beforeChange(this);
    // The child may have queued commands that live in it: a visit may be under way, or done
    // earlier in the frame.
    VisitScope::keepUntilRendered(_children.at(index));
    _children.erase(index);
}

void Node::exitAndDetach(Node* child, bool doCleanup) {
    // Marks the child as leaving while its calls run; the caller holds it.
    class Leaving {
    public:
        explicit Leaving(Node* node) : _node(node) { _node->_beingRemoved = true; }
        ~Leaving() { _node->_beingRemoved = false; }
        Leaving(const Leaving&) = delete;
        Leaving& operator=(const Leaving&) = delete;

    private:
        Node* const _node;
    };
    const Leaving leaving(child);
    // An addition of the child during these calls (into this node or another) ends the leaving.
    const auto putBack = [child] { return !child->_beingRemoved; };
    // Whether this node runs or is still entering or exiting its children, a child that has
    // entered leaves with its exit calls, and one that has not is told nothing.
    if (child->_entered) {
        child->callInEntry<&Node::onExitTransitionDidStart>();
        if (child->_entered && !putBack()) {
            child->callMarked(false);
        }
    }
    // Put back or not, the node has left with cleanup asked for, and its cleanup is due.
    if (doCleanup) {
        child->cleanup();
    }
    if (!putBack()) {
        child->setParent(nullptr);
        return;
    }
    // The rest of the removal is left out: the child stays where it was put, and runs exactly
    // when its new parent does, whichever calls it had when it was put there.
    if (Node* home = child->_parent) {
        if (home->childrenRun()) {
            if (!child->_entered) {
                home->enterAddedChild(child);
            }
        } else if (child->_entered) {
            child->callMarked(false);
        }
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        logMessage("Node::reorderChild: the child is null");
        return;
    }
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (_reorderChildDirty) {
        ChildWalk::beforeChange(this);
        // Stable, since the sprite batch node gives its children equal orders of arrival.
        std::stable_sort(_children.begin(), _children.end(), childDrawOrderLess);
        _reorderChildDirty = false;
    }
}

// ---- tag, name, user data ----

int Node::getTag() const {
    return _tag;
}

void Node::setTag(int tag) {
    _tag = tag;
}

std::string Node::getName() const {
    return _name;
}

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

void* Node::getUserData() {
    return _userData;
}

const void* Node::getUserData() const {
    return _userData;
}

void Node::setUserData(void* userData) {
    _userData = userData;
}

Ref* Node::getUserObject() {
    return _userObject.get();
}

const Ref* Node::getUserObject() const {
    return _userObject.get();
}

void Node::setUserObject(Ref* userObject) {
    _userObject = userObject;
}

// ---- GL program ----

void Node::setGLProgram(GLProgram* glProgram) {
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram) {
        return;
    }
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(glProgram);
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    _glProgramState = glProgramState;
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- lifecycle ----

bool Node::isRunning() const {
    return _running;
}

void Node::onEnter() {
    const unsigned call = takeCall(true);
    if (call == 0) {
        return;
    }
    const std::uint64_t entry = _enteredBy;
    if (_onEnterCallback) {
        callHeld(this, &Node::_onEnterCallback);
        // Exited meanwhile (its removal), and perhaps entered again (put back): the later calls
        // decided where the node stands.
        if (call != _enterExitCalls) {
            return;
        }
    }
    _isTransitionFinished = false;
    {
        _enteringChildren = true;
        const struct Entered {
            bool& entering;
            ~Entered() { entering = false; }
        } entered{_enteringChildren};
        ChildWalk::forEach(this, [this, call, entry](Node* child) {
            if (call != _enterExitCalls) {
                return true;
            }
            // Children follow this node: one still in an entry from before this node's was not
            // reached by this node's exit (work before the base's call put the node back, or the
            // override never made it), so it leaves that entry first and then enters with this
            // node, rather than staying in an entry that already heard its transition finish.
            if (child->_entered && child->_enteredBy < entry) {
                child->callMarked(false);
                if (call != _enterExitCalls) {
                    return true;
                }
                if (child->_parent != this) {
                    return false;
                }
            }
            if (!child->_entered) {
                child->callMarked(true);
            }
            return false;
        });
    }
    if (call != _enterExitCalls) {
        return;
    }
    resume();
    _running = true;
}

template <void (Node::*call)()>
void Node::callInEntry() {
    const MarkScope scope(&_markedCall, _enterExitCalls);
    (this->*call)();
}

// The Director and the transitions tell the scenes they hold their transitions this way too.
template void Node::callInEntry<&Node::onEnterTransitionDidFinish>();
template void Node::callInEntry<&Node::onExitTransitionDidStart>();

void Node::callMarked(bool enter) {
    const MarkScope scope(&_markedCall, mark(enter));
    if (enter) {
        onEnter();
    } else {
        onExit();
    }
}

unsigned Node::takeCall(bool entering) {
    const unsigned marked = std::exchange(_markedCall, 0);
    if (marked == 0) {
        // Called directly, not by a walk, an addition or a removal: marked here, before anything
        // is called out.
        return mark(entering);
    }
    return marked == _enterExitCalls ? marked : 0;
}

unsigned Node::mark(bool entering) {
    _entered = entering;
    if (entering) {
        _enteredBy = ++s_lifecycleCalls;
    }
    return ++_enterExitCalls;
}

bool Node::takeEntry() {
    const unsigned marked = std::exchange(_markedCall, 0);
    return marked == 0 || marked == _enterExitCalls;
}

void Node::onEnterTransitionDidFinish() {
    if (!takeEntry()) {
        return;
    }
    const std::uint64_t call = _transitionFinishedBy = ++s_lifecycleCalls;
    const unsigned entry = _enterExitCalls;
    if (_onEnterTransitionDidFinishCallback) {
        callHeld(this, &Node::_onEnterTransitionDidFinishCallback);
        if (entry != _enterExitCalls) {
            return;
        }
    }
    _isTransitionFinished = true;
    // A child that has not entered (its parent's onEnter override did not reach the base's) is
    // told neither transition.
    ChildWalk::forEach(this, [this, call, entry](Node* child, bool overtaken) {
        if (entry != _enterExitCalls) {
            return true;
        }
        if (child->_entered && (!overtaken || child->_transitionFinishedBy < call)) {
            child->callInEntry<&Node::onEnterTransitionDidFinish>();
        }
        return false;
    });
}

void Node::onExitTransitionDidStart() {
    if (!takeEntry()) {
        return;
    }
    const unsigned entry = _enterExitCalls;
    if (_onExitTransitionDidStartCallback) {
        callHeld(this, &Node::_onExitTransitionDidStartCallback);
        if (entry != _enterExitCalls) {
            return;
        }
    }
    // A child told so meanwhile, by its removal, has exited; back at its turn, it entered again
    // as it came back under this running node, and that entry is told.
    ChildWalk::forEach(this, [this, entry](Node* child) {
        if (entry != _enterExitCalls) {
            return true;
        }
        if (child->_entered) {
            child->callInEntry<&Node::onExitTransitionDidStart>();
        }
        return false;
    });
}

void Node::onExit() {
    const unsigned call = takeCall(false);
    if (call == 0) {
        return;
    }
    if (_onExitCallback) {
        callHeld(this, &Node::_onExitCallback);
        if (call != _enterExitCalls) {
            return;
        }
    }
    pause();
    _running = false;
    ChildWalk::forEach(this, [this, call](Node* child) {
        if (call != _enterExitCalls) {
            return true;
        }
        if (child->_entered) {
            child->callMarked(false);
        }
        return false;
    });
}

void Node::cleanup() {
    const std::uint64_t call = _cleanedUpBy = ++s_lifecycleCalls;
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    ChildWalk::forEach(this, [call](Node* child, bool overtaken) {
        if (!overtaken || child->_cleanedUpBy < call) {
            child->cleanup();
        }
    });
}

// ---- drawing ----

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw() {
    draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Made from outside the walks, on a node that the visit may let go of: a root that its draw
    // lets go of, or a scene that a render texture's draw visits. The scope is opened first, so
    // that a node let go of is kept in it until what it queued is rendered.
    const VisitScope scope(renderer);
    const VisitHold held(this);
    doVisit(renderer, parentTransform, parentFlags);
}

// Inlined into the node's visit, so that a level of a visit of a deep tree takes one stack frame.
__attribute__((always_inline)) inline void Node::visitLevel(Renderer* renderer, uint32_t flags,
                                                            bool visibleByCamera) {
    if (!_children.empty()) {
        // A child's visit, or this node's draw, may take children out of this vector or this
        // node out of the tree: the scope keeps what leaves until the visit is over.
        const VisitScope scope(renderer);
        sortAllChildren();
        ChildWalk walk(this, scope);
        Node* child = walk.current();
        for (; child != nullptr && child->getLocalZOrder() < 0;
             walk.advance(), child = walk.current()) {
            child->doVisit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
            // The draw may have taken that child out.
            child = walk.current();
        }
        for (; child != nullptr; walk.advance(), child = walk.current()) {
            child->doVisit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Node::doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    const uint32_t flags = applyParentFlags(parentTransform, parentFlags, visibleByCamera);

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    visitLevel(renderer, flags, visibleByCamera);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visitChildrenAndDraw(Renderer* renderer, uint32_t flags, bool visibleByCamera) {
    visitLevel(renderer, flags, visibleByCamera);
}

void Node::visitChildren(Renderer* renderer, const Mat4& transform, uint32_t flags,
                         const Node* except) {
    const VisitScope scope(renderer);
    for (ChildWalk walk(this, scope); Node* child = walk.current(); walk.advance()) {
        if (child != except) {
            child->doVisit(renderer, transform, flags);
        }
    }
}

void Node::visit() {
    // A copy: the visit pushes onto the very stack the top was read from.
    const Mat4 parentTransform = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    visit(_director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::visitingCamera;
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

uint32_t Node::applyParentFlags(const Mat4& parentTransform, uint32_t parentFlags,
                                bool visibleByCamera) {
    if (_usingNormalizedPosition &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty)) {
        // Without a parent there is no size to take the fraction of: the position stays and
        // waits for one.
        if (_parent != nullptr) {
            const Size& size = _parent->getContentSize();
            _position.x = _normalizedPosition.x * size.width;
            _position.y = _normalizedPosition.y * size.height;
            markTransformDirty();
            _normalizedPositionDirty = false;
        }
    }

    if (!visibleByCamera) {
        return parentFlags;
    }

    uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if (_contentSizeDirty) {
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    }

    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        _modelViewTransform = composeModelView(parentTransform);
    }

    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::composeModelView(const Mat4& parentTransform) const {
    const Mat4& local = getNodeToParentTransform();
    if (!local.isPlanar()) {
        return parentTransform * local;
    }
    Mat4 modelView;
    multiplyByPlanar(parentTransform, local, &modelView);
    return modelView;
}

Scene* Node::getScene() const {
    if (_parent == nullptr) {
        return nullptr;
    }
    Node* root = _parent;
    while (root->_parent != nullptr) {
        root = root->_parent;
    }
    return dynamic_cast<Scene*>(root);
}

Rect Node::getBoundingBox() const {
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return applyTransformToRect(getNodeToParentAffineTransform(), rect);
}

Rect Node::boundingBox() const {
    return getBoundingBox();
}

// ---- actions and scheduling ----

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == nullptr) {
        logMessage("Node::setActionManager: the action manager is null");
        return;
    }
    if (_actionManager == actionManager) {
        return;
    }
    _actionManager->removeAllActionsFromTarget(this);
    _actionManager = actionManager;
}

ActionManager* Node::getActionManager() {
    return _actionManager.get();
}

const ActionManager* Node::getActionManager() const {
    return _actionManager.get();
}

Action* Node::runAction(Action* action) {
    _actionManager->addAction(action, this, !_running);
    return action;
}

Action* Node::getActionByTag(int tag) {
    return _actionManager->getActionByTag(tag, this);
}

int Node::getNumberOfRunningActions() const {
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

void Node::stopAllActions() {
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == nullptr) {
        logMessage("Node::setScheduler: the scheduler is null");
        return;
    }
    if (_scheduler == scheduler) {
        return;
    }
    _scheduler->unscheduleAllForTarget(this);
    _scheduler = scheduler;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == nullptr) {
        logMessage("Node::setEventDispatcher: the dispatcher is null");
        return;
    }
    if (_eventDispatcher == dispatcher) {
        return;
    }
    _eventDispatcher->removeListenersForNode(this);
    _eventDispatcher = dispatcher;
}

Scheduler* Node::getScheduler() {
    return _scheduler.get();
}

const Scheduler* Node::getScheduler() const {
    return _scheduler.get();
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
}

void Node::schedule(ScheduleSelector selector, float interval) {
    _scheduler->schedule(selector, this, interval, kRepeatForever, 0.0f, !_running);
}

void Node::unschedule(ScheduleSelector selector) {
    if (selector == nullptr) {
        return;
    }
    _scheduler->unschedule(selector, this);
}

void Node::resume() {
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeListenersForNode(this);
}

void Node::pause() {
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseListenersForNode(this);
}

void Node::update(float delta) {
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

void Node::updateTransform() {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateTransform();
    }
}

// ---- transforms ----

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) {
        return _transform;
    }

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    const bool needsSkewMatrix = _skewX != 0.0f || _skewY != 0.0f;
    const Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    const bool anchorIsZero = _anchorPointInPoints.x == 0.0f && _anchorPointInPoints.y == 0.0f;

    if (!needsSkewMatrix && !anchorIsZero) {
        x -= anchorPoint.x;
        y -= anchorPoint.y;
    }

    const float translationX = x + anchorPoint.x;
    const float translationY = y + anchorPoint.y;
    const bool unturned = _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f &&
                          _rotationQuat.z == 0.0f && _rotationQuat.w == 1.0f &&
                          _rotationZ_X == _rotationZ_Y;
    if (unturned && !needsSkewMatrix && !_useAdditionalTransform) {
        // Most nodes are only placed and scaled: what the products below give for them,
        // written out.
        float* m = _transform.m;
        m[0] = _scaleX;
        m[1] = m[2] = m[3] = m[4] = 0.0f;
        m[5] = _scaleY;
        m[6] = m[7] = m[8] = m[9] = 0.0f;
        m[10] = _scaleZ;
        m[11] = 0.0f;
        m[12] = translationX - anchorPoint.x;
        m[13] = translationY - anchorPoint.y;
        m[14] = z;
        m[15] = 1.0f;
        _transformDirty = false;
        return _transform;
    }
    Mat4::createRotation(_rotationQuat, &_transform);

    if (_rotationZ_X != _rotationZ_Y) {
        // Each axis turns by its own angle (negated: positive is clockwise).
        const float radiansX = -_rotationZ_X * kDegreesToRadians;
        const float radiansY = -_rotationZ_Y * kDegreesToRadians;
        const float cx = std::cos(radiansX);
        const float sx = std::sin(radiansX);
        const float cy = std::cos(radiansY);
        const float sy = std::sin(radiansY);

        float* m = _transform.m;
        const float m0 = m[0];
        const float m1 = m[1];
        const float m4 = m[4];
        const float m5 = m[5];
        const float m8 = m[8];
        const float m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    // The translation times the rotation times the translation by minus the anchor, written
    // out: the rotation's columns stay and only the last column is new.
    {
        float* m = _transform.m;
        m[12] = m[0] * -anchorPoint.x + m[4] * -anchorPoint.y + translationX;
        m[13] = m[1] * -anchorPoint.x + m[5] * -anchorPoint.y + translationY;
        m[14] = m[2] * -anchorPoint.x + m[6] * -anchorPoint.y + z;
        m[15] = 1.0f;
    }

    if (_scaleX != 1.0f) {
        _transform.m[0] *= _scaleX;
        _transform.m[1] *= _scaleX;
        _transform.m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        _transform.m[4] *= _scaleY;
        _transform.m[5] *= _scaleY;
        _transform.m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        _transform.m[8] *= _scaleZ;
        _transform.m[9] *= _scaleZ;
        _transform.m[10] *= _scaleZ;
    }

    if (needsSkewMatrix) {
        Mat4 skewMatrix;
        skewMatrix.m[1] = std::tan(_skewY * kDegreesToRadians);
        skewMatrix.m[4] = std::tan(_skewX * kDegreesToRadians);
        _transform = _transform * skewMatrix;

        // The skew turns about the origin; the unscaled anchor is moved back under the position.
        if (!anchorIsZero) {
            float* m = _transform.m;
            m[12] += m[0] * -_anchorPointInPoints.x + m[4] * -_anchorPointInPoints.y;
            m[13] += m[1] * -_anchorPointInPoints.x + m[5] * -_anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform) {
        _transform = _transform * _additionalTransform;
    }

    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineTransformFromMat4(getNodeToParentTransform());
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
}

AffineTransform Node::nodeToParentTransform() const {
    return getNodeToParentAffineTransform();
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineTransformFromMat4(getParentToNodeTransform());
}

AffineTransform Node::parentToNodeTransform() const {
    return getParentToNodeAffineTransform();
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent) {
        t = concatTransforms(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    return getNodeToWorldAffineTransform();
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertTransform(getNodeToWorldAffineTransform());
}

AffineTransform Node::worldToNodeTransform() const {
    return getWorldToNodeAffineTransform();
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform == nullptr) {
        _useAdditionalTransform = false;
    } else {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 result;
    getWorldToNodeTransform().transformVector(worldPoint.x, worldPoint.y, 0.0f, 1.0f, &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 result;
    getNodeToWorldTransform().transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &result);
    return Vec2(result.x, result.y);
}

// ---- components ----

bool Node::addComponent(Component* component) {
    if (_componentContainer == nullptr) {
        _componentContainer = new (std::nothrow) ComponentContainer(this);
        if (_componentContainer == nullptr) {
            return false;
        }
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer != nullptr && _componentContainer->removeByName(name);
}

bool Node::removeComponent(Component* component) {
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents() {
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}

// ---- colour and opacity ----

GLubyte Node::getOpacity() const {
    return _realOpacity;
}

GLubyte Node::getDisplayedOpacity() const {
    return _displayedOpacity;
}

void Node::setOpacity(GLubyte opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(GLubyte parentOpacity) {
    _displayedOpacity = cascaded(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

bool Node::isCascadeOpacityEnabled() const {
    return _cascadeOpacityEnabled;
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    GLubyte parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedOpacity(255);
    }
}

const Color3B& Node::getColor() const {
    return _realColor;
}

const Color3B& Node::getDisplayedColor() const {
    return _displayedColor;
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = cascaded(_realColor.r, parentColor.r);
    _displayedColor.g = cascaded(_realColor.g, parentColor.g);
    _displayedColor.b = cascaded(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedColor(_displayedColor);
        }
    }
}

bool Node::isCascadeColorEnabled() const {
    return _cascadeColorEnabled;
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    // Unlike its opacity twin, the node's own displayed colour is kept.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
}

void Node::setOpacityModifyRGB(bool) {}

bool Node::isOpacityModifyRGB() const {
    return false;
}

void Node::updateColor() {}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->setCameraMask(mask, applyChildren);
        }
    }
}

}  // namespace engine
