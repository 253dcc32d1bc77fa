#include "engine/actions/TransitionGridProxy.h"

#include <cmath>

#include "engine/actions/CallFunc.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/StopGrid.h"
#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionScene.h"
#include "engine/core/Director.h"
#include "engine/renderer/GridBase.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

TransitionGridProxy::TransitionGridProxy() : _proxy(NodeGrid::create()) {}

// Out of line, where the grid node's class is complete.
TransitionGridProxy::~TransitionGridProxy() = default;

void TransitionGridProxy::enter(Node* target) {
    if (_proxy != nullptr) {
        _proxy->setTarget(target);
        _proxy->callMarked(true);
    }
}

void TransitionGridProxy::exit() {
    if (_proxy != nullptr) {
        _proxy->setTarget(nullptr);
        _proxy->callMarked(false);
    }
}

void TransitionGridProxy::visit(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_proxy != nullptr) {
        _proxy->visit(renderer, transform, flags);
    }
}

Action* TransitionGridProxy::timeline(ActionInterval* effect, TransitionEaseScene* ease,
                                      TransitionScene* transition) const {
    if (effect == nullptr || _proxy == nullptr) {
        return nullptr;
    }
    return Sequence::create(ease->easeActionWithAction(effect),
                            CallFunc::create([transition] { transition->finish(); }),
                            StopGrid::create(), nullptr);
}

Size TransitionGridProxy::tileGridSize() {
    const Size& size = Director::getInstance()->getWinSize();
    // A window without height (or beyond every grid) gives no columns, which makes no grid
    // instead of converting a ratio that is not a number.
    const float across = size.height > 0.0f ? size.width / size.height * 12.0f : 0.0f;
    const bool fits = across >= 0.0f && across <= static_cast<float>(GridBase::kMaxTiles);
    return Size(fits ? static_cast<float>(static_cast<int>(across)) : 0.0f, 12.0f);
}

}  // namespace engine
