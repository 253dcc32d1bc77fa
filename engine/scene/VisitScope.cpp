#include "engine/scene/VisitScope.h"

#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Vector.h"
#include "engine/renderer/Renderer.h"

namespace engine {

namespace {

Vector<Ref*>& keptUntilVisitsEnd() {
    static Vector<Ref*> kept;
    return kept;
}

}  // namespace

int VisitScope::s_depth = 0;
Renderer* VisitScope::s_renderer = nullptr;

void VisitScope::keepUntilRendered(Ref* object) {
    if (s_depth > 0) {
        keptUntilVisitsEnd().pushBack(object);
        return;
    }
    Director* director = Director::getExistingInstance();
    Renderer* renderer = director != nullptr ? director->getRenderer() : nullptr;
    if (renderer != nullptr) {
        renderer->keepUntilRendered(object);
    }
}

void VisitScope::closeOutermost() {
    if (keptUntilVisitsEnd().empty()) {
        return;
    }
    // Moved out first: the ends of these objects may take more nodes out, which then go at once.
    Vector<Ref*> kept(std::move(keptUntilVisitsEnd()));
    if (s_renderer != nullptr) {
        s_renderer->keepUntilRendered(std::move(kept));
    }
}

}  // namespace engine
