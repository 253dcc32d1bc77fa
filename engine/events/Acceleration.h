#pragma once

#include "engine/core/Ref.h"

namespace engine {

/// One accelerometer sample.
class Acceleration : public Ref {
public:
    Acceleration();
    /// A copy is a new object with its own reference count; only the sample is copied.
    Acceleration(const Acceleration& other);
    Acceleration& operator=(const Acceleration& other);
    ~Acceleration() override;

    double x;
    double y;
    double z;
    double timestamp;
};

}  // namespace engine
