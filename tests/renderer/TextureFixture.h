#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Types.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "host/gl/PixelImage.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace test {

/// The renderer fixture with a pixel projection over its 64 × 64 framebuffer (y up), the
/// built-in programs loaded, GPU facts a test can narrow, and a way to look at a texture.
class TextureFixture : public RendererFixture {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        RendererFixture::SetUp();
        usePixelProjection();
        ASSERT_NE(
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE),
            nullptr);
    }

    static void usePixelProjection() {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    }

    /// Stores the context's GPU facts with every extension whose name holds one of `hidden`
    /// left out and, when above 0, that maximum texture size.
    static void narrowGpuFacts(const std::vector<std::string>& hidden, int maxTextureSize = 0) {
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        std::string kept;
        for (const char* word = all != nullptr ? all : ""; *word != '\0';) {
            const std::size_t length = std::strcspn(word, " ");
            const std::string name(word, length);
            bool keep = !name.empty();
            for (const std::string& part : hidden) {
                keep = keep && name.find(part) == std::string::npos;
            }
            if (keep) {
                kept += name + " ";
            }
            word += length;
            word += std::strspn(word, " ");
        }
        Configuration::GpuFacts facts;
        facts.extensions = kept.c_str();
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
        if (maxTextureSize > 0) {
            facts.maxTextureSize = maxTextureSize;
        }
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
        Configuration::getInstance()->storeGpuInfo(facts);
        // The state cache follows the new facts; resetting it also resets the matrix stacks.
        GLStateCache::invalidateStateCache();
        usePixelProjection();
    }

    static void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    /// Binds the program with pixel coordinates, no blending.
    static void useProgram(const char* key) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        GLStateCache::blendFunc(BlendFunc::DISABLE.src, BlendFunc::DISABLE.dst);
    }

    /// Draws the texture over the whole framebuffer with its row 0 at the top, nearest
    /// filtering and no blending, and reads the picture back.
    host::PixelImage drawTexture(Texture2D* texture) {
        clear();
        texture->setAliasTexParameters();
        useProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
        GLStateCache::bindTexture2D(texture->getName());
        const GLfloat positions[] = {0, kSize, 0, 0, 0, 0, kSize, kSize, 0, kSize, 0, 0};
        const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                          GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                              positions);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                              texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return gl.readPixels();
    }

    /// The colour drawn for texel (x, y) of a width × height texture by drawTexture.
    static Color4B texelOf(const host::PixelImage& image, int x, int y, int width, int height) {
        const uint8_t* p =
            image.pixel((2 * x + 1) * kSize / (2 * width), (2 * y + 1) * kSize / (2 * height));
        return Color4B(p[0], p[1], p[2], p[3]);
    }
};

/// Whether each channel is within `tolerance` of the expected one.
inline ::testing::AssertionResult colourNear(const Color4B& actual, const Color4B& expected,
                                             int tolerance = 0) {
    const int differences[] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                               actual.a - expected.a};
    for (int difference : differences) {
        if (std::abs(difference) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                   << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
                   << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
}  // namespace engine
