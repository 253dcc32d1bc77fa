#pragma once

#include <gtest/gtest.h>

#include "engine/core/Configuration.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace test {

/// A fresh headless GL context (64 × 64 pixels) with the GPU facts read and the GL state cache
/// matching it. The Director's purge at the end of the test destroys the program caches, whose
/// programs belong to the context.
class RendererFixture : public DirectorFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.isValid());
        Configuration::getInstance()->gatherGpuInfo();
        GLStateCache::invalidateStateCache();
    }
};

}  // namespace test
}  // namespace engine
