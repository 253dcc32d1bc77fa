#pragma once

#include <string>

#include "tests/support/ImageEncoders.h"

namespace engine {
namespace test {

/// A bare zlib stream of the data.
Bytes zlibPack(const Bytes& data);
/// Base64 text with "=" padding and no line breaks.
std::string base64Encode(const Bytes& data);

}  // namespace test
}  // namespace engine
