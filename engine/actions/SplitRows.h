#pragma once

#include <cstdint>

#include "engine/actions/TiledGrid3DAction.h"

namespace engine {

/// Slides alternate rows of the picture out of the window: even rows to the left, odd rows to
/// the right, each by a whole window width at the end.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, uint32_t rows);

    bool initWithDuration(float duration, uint32_t rows);

    SplitRows* clone() const override;
    /// The grid-action start; the window size in pixels is taken now.
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    SplitRows() : _rows(0) {}

    uint32_t _rows;
    Size _winSize;
};

}  // namespace engine
