#pragma once

#include <cstdint>

#include "engine/actions/TiledGrid3DAction.h"

namespace engine {

/// Slides alternate columns of the picture out of the window: even columns down, odd columns
/// up, each by a whole window height at the end.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, uint32_t cols);

    bool initWithDuration(float duration, uint32_t cols);

    SplitCols* clone() const override;
    /// The grid-action start; the window size in pixels is taken now.
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    SplitCols() : _cols(0) {}

    uint32_t _cols;
    Size _winSize;
};

}  // namespace engine
