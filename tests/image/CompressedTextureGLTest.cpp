// The software decoders against the GPU's own decoding of the same blocks, and sprites drawn from
// every container kind.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/image/ETC1.h"
#include "engine/image/S3TC.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/renderer/TextureFixture.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/ImageEncoders.h"

namespace engine {
namespace {

using test::Bytes;
using PixelFormat = Texture2D::PixelFormat;

// Uploads blocks through GL directly, so the GPU's own decoding can be drawn and read back next to
// the software decoders' output. The seeded generator gives the same random blocks on each run.
class GpuDecodingTest : public test::TextureFixture {
protected:
    // A texture of width × height pixels whose level 0 is the compressed blocks, as GL takes
    // them; null when GL refuses them.
    Texture2D* compressedTexture(GLenum internalFormat, const Bytes& blocks, int width,
                                 int height) {
        // The texture is autoreleased, so the release pool owns it and the tests never delete it.
        auto* texture = new Texture2D();
        texture->autorelease();
        // An RGBA placeholder of the same size gives the Texture2D a GL name and dimensions before
        // level 0 is replaced with the compressed data.
        const Bytes placeholder(static_cast<size_t>(width) * height * 4, 0);
        EXPECT_TRUE(texture->initWithData(placeholder.data(),
                                          static_cast<ssize_t>(placeholder.size()),
                                          PixelFormat::RGBA8888, width, height, Size()));
        GLStateCache::bindTexture2D(texture->getName());
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0,
                               static_cast<GLsizei>(blocks.size()), blocks.data());
        // glGetError is read straight after the upload, so any error here means GL refused these
        // blocks.
        return glGetError() == GL_NO_ERROR ? texture : nullptr;
    }

    std::mt19937 random{24};
};

// A random ETC1 block; differential blocks keep their second colour inside 5 bits.
Bytes randomEtc1Block(std::mt19937& random) {
    Bytes block(8);
    for (auto& byte : block) {
        byte = static_cast<unsigned char>(random());
    }
    // When bit 1 of byte 3 is set, each of the first three bytes is read as a 5-bit base in its
    // top bits and a signed 3-bit delta in its low bits. A sum outside 0 to 31 has its delta
    // cleared; for example, 0x07 is base 0 with delta -1 and becomes 0x00.
    if (block[3] & 2) {
        for (int c = 0; c < 3; ++c) {
            const int base = block[c] >> 3;
            const int delta = (block[c] & 7) - ((block[c] & 4) ? 8 : 0);
            if (base + delta < 0 || base + delta > 31) {
                block[c] = static_cast<unsigned char>(block[c] & 0xF8);
            }
        }
    }
    return block;
}

TEST_F(GpuDecodingTest, Etc1DecodesExactlyAsTheGpuDoes) {
    if (!Configuration::getInstance()->hasGlExtension("GL_OES_compressed_ETC1_RGB8_texture")) {
        GTEST_SKIP() << "this GPU takes no ETC1 textures";
    }
    int indices[16];
    // The indices cycle through 0, 3, 2, 1, so every index value appears in each block.
    for (int i = 0; i < 16; ++i) {
        indices[i] = (i * 7) % 4;
    }
    // The individual-mode colours are 4-bit values. The differential base is 5-bit, and each base
    // plus delta (7, 16, 28) stays within 0 to 31.
    const int first[3] = {3, 9, 14};
    const int second[3] = {12, 1, 6};
    const int base5[3] = {4, 20, 29};
    const int delta[3] = {3, -4, -1};
    // Each mode appears once without and once with a flip, so all four layouts meet the GPU.
    const Bytes chosen = test::joinBlocks({
        test::etc1IndividualBlock(first, second, 2, 5, false, indices),
        test::etc1IndividualBlock(first, second, 7, 0, true, indices),
        test::etc1DifferentialBlock(base5, delta, 1, 6, false, indices),
        test::etc1DifferentialBlock(base5, delta, 4, 3, true, indices),
    });
    Bytes randomBlocks;
    for (int i = 0; i < 4; ++i) {
        const Bytes block = randomEtc1Block(random);
        randomBlocks.insert(randomBlocks.end(), block.begin(), block.end());
    }
    struct Case {
        const char* name;
        Bytes blocks;
        int width;
        int height;
    };
    // The cut case keeps the first two blocks (16 bytes), because 5 × 3 pixels need two blocks
    // across and one down. Only those 15 pixels are compared.
    const Case cases[] = {
        {"both modes, both flips", chosen, 8, 8},
        {"random blocks", randomBlocks, 8, 8},
        {"5 x 3, edge blocks cut", Bytes(chosen.begin(), chosen.begin() + 16), 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = compressedTexture(GL_ETC1_RGB8_OES, c.blocks, c.width, c.height);
        ASSERT_NE(texture, nullptr);
        const host::PixelImage picture = drawTexture(texture);
        Bytes rgb(static_cast<size_t>(c.width) * c.height * 3);
        // A return of 0 is success. The output is packed RGB rows of width × 3 bytes, the layout
        // the loop below reads.
        ASSERT_EQ(decodeETC1(c.blocks.data(), c.blocks.size(), rgb.data(), c.width, c.height, 3,
                             c.width * 3),
                  0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const unsigned char* p = rgb.data() + (y * c.width + x) * 3;
                // Each software pixel, made opaque, must lie near the GPU's texel at the same
                // position.
                EXPECT_TRUE(test::colourNear(texelOf(picture, x, y, c.width, c.height),
                                             Color4B(p[0], p[1], p[2], 255)))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(GpuDecodingTest, RandomDxtBlocksDecodeAsTheGpuDoes) {
    if (!Configuration::getInstance()->supportsS3TC()) {
        GTEST_SKIP() << "this GPU takes no S3TC textures";
    }
    struct Case {
        S3TCDecodeFlag kind;
        GLenum internalFormat;
        size_t blockBytes;
    };
    const Case cases[] = {
        {S3TCDecodeFlag::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
        {S3TCDecodeFlag::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
        {S3TCDecodeFlag::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
    };
    // 16 × 16 pixels make 4 × 4 blocks, hence 16 blocks of 8 or 16 bytes each.
    const int side = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Any bit pattern forms a DXT block, so fully random bytes need no adjusting, unlike the
        // ETC1 blocks above.
        Bytes blocks(16 * c.blockBytes);
        for (auto& byte : blocks) {
            byte = static_cast<unsigned char>(random());
        }
        Texture2D* texture = compressedTexture(c.internalFormat, blocks, side, side);
        ASSERT_NE(texture, nullptr);
        const host::PixelImage picture = drawTexture(texture);
        Bytes rgba(side * side * 4);
        ASSERT_TRUE(decodeS3TC(blocks.data(), blocks.size(), rgba.data(), side, side, c.kind));
        // The software path rounds down where the GPU is exact: red and blue endpoints keep
        // only their 5 bits (r5 << 3, up to 7 below), and the thirds are taken as × 21 >> 6 (up to
        // 4 below). Green is expanded in full on both sides; alpha differs by rounding at most.
        const struct {
            int low;
            int high;
        } allowed[4] = {{-1, 12}, {-1, 5}, {-1, 12}, {-1, 1}};
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const unsigned char* p = rgba.data() + (y * side + x) * 4;
                const Color4B gpu = texelOf(picture, x, y, side, side);
                const int differences[4] = {gpu.r - p[0], gpu.g - p[1], gpu.b - p[2], gpu.a - p[3]};
                for (int channel = 0; channel < 4; ++channel) {
                    EXPECT_GE(differences[channel], allowed[channel].low)
                        << x << "," << y << " channel " << channel;
                    EXPECT_LE(differences[channel], allowed[channel].high)
                        << x << "," << y << " channel " << channel;
                }
            }
        }
    }
}

// Sixteen 4 × 4 blocks of a 16 × 16 level: the left half of `left`, the right of `right`.
Bytes halves(const Bytes& left, const Bytes& right) {
    // Blocks go row by row, four across. Columns 0 and 1 take left and columns 2 and 3 take right;
    // for example, block 6 (row 1, column 2) is right.
    std::vector<Bytes> blocks;
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            blocks.push_back(bx < 2 ? left : right);
        }
    }
    return test::joinBlocks(blocks);
}

// Both halves get the same colour and every index is 0, so all sixteen pixels decode to one
// colour.
Bytes solidEtc1(int r, int g, int b) {
    const int base[3] = {r, g, b};
    const int indices[16] = {};
    return test::etc1IndividualBlock(base, base, 0, 0, false, indices);
}

using ContainerSpriteTest = test::FrameLoopFixture;

TEST_F(ContainerSpriteTest, SpritesShowTheColoursOfEveryContainerKind) {
    // ETC1 base 15 (4 bits) is 255 and the +2 modifier stays there; 0 becomes 2.
    const Bytes etcRed = solidEtc1(15, 0, 0);
    const Bytes etcGreen = solidEtc1(0, 15, 0);
    // 16 × 16 down to 1 × 1: GL samples nothing from a shorter chain.
    const Bytes etcLevels =
        test::joinBlocks({halves(etcRed, etcGreen), test::repeatBlock(etcRed, 2),
                          test::repeatBlock(etcGreen, 2), etcRed, etcRed, etcRed});
    const Bytes dxtRed = test::colourBlock(0xF800, 0, 0);
    const Bytes dxtBlue = test::colourBlock(0x001F, 0, 0);
    // Like the ETC chain, this has five levels: 16 blocks for 16 × 16, four for 8 × 8, then one
    // each for 4 × 4, 2 × 2 and 1 × 1.
    const Bytes dxtLevels = test::joinBlocks(
        {halves(dxtRed, dxtBlue), test::repeatBlock(dxtRed, 4), dxtRed, dxtRed, dxtRed});
    // ATC takes red from colour 0 (5:5:5) and blue from colour 1.
    const Bytes atcRed = test::colourBlock(0x7C00, 0, 0);
    const Bytes atcBlue = test::colourBlock(0, 0x001F, 0xFFFFFFFF);
    // Opaque PVRTC red in both colours: A is 5:5:4 under the opaque bit, B 5:5:5.
    const uint32_t pvrtcRed = (0xFC00u << 16) | 0xFC00u;
    // The same word is repeated once for each 4 × 4 block of the 16 × 16 picture, so both halves
    // are expected red.
    const Bytes pvrtc =
        test::makePvr2(16, 16, 0x19, test::repeatBlock(test::pvrtcWord(0x5A5A5A5A, pvrtcRed), 16));

    const Color4B red(255, 0, 0, 255);
    const Color4B etcRedColour(255, 2, 2, 255);
    const Color4B etcGreenColour(2, 255, 2, 255);
    const Color4B blue(0, 0, 255, 255);
    struct Case {
        const char* file;
        Bytes bytes;
        Color4B left;
        Color4B right;
    };
    // The .ccz and .gz cases wrap the bytes of a bare case and must show the same colours.
    const Case cases[] = {
        {"pvrtc.pvr", pvrtc, red, red},
        {"pvrtc.pvr.ccz", test::cczPack(pvrtc), red, red},
        {"etc1.pvr", test::makePvr3(16, 16, 6, 5, 0, etcLevels), etcRedColour, etcGreenColour},
        {"etc1.pkm", test::makePkm(16, 16, halves(etcRed, etcGreen)), etcRedColour, etcGreenColour},
        {"dxt1.dds", test::makeDds(16, 16, 5, "DXT1", dxtLevels), red, blue},
        {"atc.ktx", test::makeKtx(0x8C92, 16, 16, 1, {halves(atcRed, atcBlue)}), red, blue},
        {"atc.ktx.gz", test::gzipPack(test::makeKtx(0x8C92, 16, 16, 1, {halves(atcRed, atcBlue)})),
         red, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each file is written into the fixture's bundle under the case's name, then loaded
        // through the texture cache by that name.
        bundle.writeFile(c.file, std::string(c.bytes.begin(), c.bytes.end()));
        Texture2D* texture = director->getTextureCache()->addImage(c.file);
        ASSERT_NE(texture, nullptr);
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(32, 32);
        sprite->setScale(2);
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        // The first case has no running scene yet, so it starts one; later cases replace it.
        if (director->getRunningScene() == nullptr) {
            director->runFirstScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frame();
        frame();
        const host::PixelImage picture = GLTestContext::readViewPixels(view);
        const auto colourAt = [&picture](int x, int y) {
            const std::uint8_t* p = picture.pixel(x, y);
            return Color4B(p[0], p[1], p[2], p[3]);
        };
        // The sprite covers 16 to 48 in both directions; the halves meet at 32.
        EXPECT_TRUE(test::colourNear(colourAt(22, 32), c.left, 8));
        EXPECT_TRUE(test::colourNear(colourAt(42, 26), c.right, 8));
        // (8, 8) lies outside the sprite and must stay black.
        EXPECT_EQ(colourAt(8, 8).r + colourAt(8, 8).g + colourAt(8, 8).b, 0);
    }

    // A file that does not load leaves nothing in the cache.
    bundle.writeFile("broken.dds", "DDS " + std::string(123, 0));
    EXPECT_EQ(director->getTextureCache()->addImage("broken.dds"), nullptr);
    // The cache is queried by the file's full bundle path, and a failed load must leave no entry
    // under it.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(bundle.path("broken.dds")), nullptr);
}

}  // namespace
}  // namespace engine
