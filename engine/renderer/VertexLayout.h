#pragma once

namespace engine {

/// Points the position, colour and texture-coordinate attributes at the bound array buffer,
/// which holds V3F_C4B_T2F vertices.
void setV3F_C4B_T2FAttribPointers();

}  // namespace engine
