#pragma once

#include "engine/math/Types.h"

namespace engine {

/// Mixed into engine objects that draw with a blend function of their own.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace engine
