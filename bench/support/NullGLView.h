#pragma once

#include "engine/platform/ios/GLView.h"

namespace bench {

/// A view of 640 × 960 points that presents nothing: a frame's cost without the GL driver's.
class NullGLView : public engine::GLView {
public:
    NullGLView() { setFrameSize(640, 960); }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

}  // namespace bench
