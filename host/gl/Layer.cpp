/*
 * Pixel size is points × contents scale, rounded half away from zero: 160.25 × 2 gives 321.
 */
#include "host/gl/Layer.h"

#include <cmath>

namespace host {

int Layer::getPixelWidth() const {
    return static_cast<int>(std::lround(_bounds.size.width * _contentsScale));
}

int Layer::getPixelHeight() const {
    return static_cast<int>(std::lround(_bounds.size.height * _contentsScale));
}

}  // namespace host
