/*
 * Tests Sprite against hand-built textures and frames. It covers the order in which a sprite
 * releases its frame and textures, and the texture coordinates and vertex positions of its quad
 * under rotation, flips, trimming and content scale. It also covers vertex colours for
 * premultiplied and straight alpha, fallbacks when images, frames or animations are missing, the
 * frame a sprite reports back, drawing with invalid rectangles, and culling off screen.
 * makeTexture builds one-colour textures from raw pixels, and sameCoords compares a quad's texture
 * coordinates corner by corner. The last test uses FrameLoopFixture, which runs whole frames, and
 * the rest use RendererFixture.
 */
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// A texture of width × height RGBA pixels, all of one colour, with the alpha kind given.
Texture2D* makeTexture(int width, int height, bool premultiplied,
                       const Color4B& colour = Color4B::WHITE) {
    // Four bytes per pixel in r, g, b, a order, so a 256 × 128 texture takes 131072 bytes. The
    // colour is written as given whatever the premultiplied flag says.
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    return test::textureFromPixels(pixels, width, height, premultiplied);
}

// Expected texture coordinates for each quad corner: bottom left, bottom right, top left and top
// right.
struct Corners {
    Tex2F bl, br, tl, tr;
};

::testing::AssertionResult sameCoords(const V3F_C4B_T2F_Quad& quad, const Corners& expected) {
    // Corners are checked in the order bl, br, tl, tr with an absolute tolerance of 1e-6, and the
    // failure message names only the first corner that is off.
    const Tex2F actual[] = {quad.bl.texCoords, quad.br.texCoords, quad.tl.texCoords,
                            quad.tr.texCoords};
    const Tex2F wanted[] = {expected.bl, expected.br, expected.tl, expected.tr};
    const char* names[] = {"bl", "br", "tl", "tr"};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i].u - wanted[i].u) > 1e-6f ||
            std::abs(actual[i].v - wanted[i].v) > 1e-6f) {
            return ::testing::AssertionFailure()
                   << names[i] << " is (" << actual[i].u << ", " << actual[i].v << "), expected ("
                   << wanted[i].u << ", " << wanted[i].v << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class SpriteTest : public test::RendererFixture {};

// A plain subclass, which the destruction test creates with new and initialises with init()
// instead of a create function.
class OpenSprite : public Sprite {};

// A logged texture of 2 × 2 white pixels, with its creation reference.
test::Logged<Texture2D>* loggedTexture(std::vector<std::string>* log, const char* name) {
    auto* texture = new test::Logged<Texture2D>(log, name);
    // 16 bytes of 0xFF fill the 2 × 2 RGBA8888 pixels, four bytes each.
    const std::vector<unsigned char> pixels(16, 0xFF);
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    return texture;
}

TEST_F(SpriteTest, DestructionLetsTheFrameGoBeforeTheTexture) {
    std::vector<std::string> log;
    Texture2D* frameTexture = loggedTexture(&log, "frame's texture");
    Texture2D* spriteTexture = loggedTexture(&log, "sprite's texture");
    auto* frame = new test::Logged<SpriteFrame>(&log, "frame");
    frame->initWithTexture(frameTexture, Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
    auto* sprite = new OpenSprite();
    ASSERT_TRUE(sprite->init());
    sprite->setSpriteFrame(frame);
    // The sprite's own texture differs from its frame's, so each goes with its holder.
    sprite->setTexture(spriteTexture);
    // The creation references are dropped here, so only the sprite and the frame keep the textures
    // and the frame alive, and nothing may be destroyed yet.
    frameTexture->release();
    spriteTexture->release();
    frame->release();
    EXPECT_TRUE(log.empty());

    sprite->release();
    // Releasing the sprite must free its frame first, then the texture that frame held, and only
    // then the sprite's own texture.
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "frame's texture", "sprite's texture"}));
}

TEST_F(SpriteTest, TextureCoordinatesFollowRotationFlipsAndContentScale) {
    // A 64 × 32 point rectangle at (10, 20) of a 256 × 128 pixel texture; at scale 2 the
    // rectangle is given in points of half the size, which is the same pixel rectangle.
    const float u0 = 10 / 256.0f, u1 = 74 / 256.0f, v0 = 20 / 128.0f, v1 = 52 / 128.0f;
    // In pixels, u runs from 10 to 10 + 64 = 74 of 256 and v from 20 to 20 + 32 = 52 of 128. A
    // turned rectangle covers 32 pixels along u, so u ends at 42, and 64 along v, so v ends at 84.
    const float ru1 = 42 / 256.0f, rv1 = 84 / 128.0f;
    struct Case {
        bool rotated, flippedX, flippedY;
        Corners expected;
    };
    // Unturned, the bottom corners take v1 because v grows downward in the texture. A flip in x
    // swaps u0 and u1, and a flip in y swaps v0 and v1.
    const std::vector<Case> cases = {
        {false, false, false, {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}}},
        {false, true, false, {{u1, v1}, {u0, v1}, {u1, v0}, {u0, v0}}},
        {false, false, true, {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}},
        {false, true, true, {{u1, v0}, {u0, v0}, {u1, v1}, {u0, v1}}},
        // Stored turned: the rectangle's height runs along u, its width along v.
        {true, false, false, {{u0, v0}, {u0, rv1}, {ru1, v0}, {ru1, rv1}}},
        {true, true, false, {{u0, rv1}, {u0, v0}, {ru1, rv1}, {ru1, v0}}},
        {true, false, true, {{ru1, v0}, {ru1, rv1}, {u0, v0}, {u0, rv1}}},
    };
    Texture2D* texture = makeTexture(256, 128, true);
    for (const float scale : {1.0f, 2.0f}) {
        // The scale is set before the sprites of that pass are made, and the same texture serves
        // both passes.
        Director::getInstance()->setContentScaleFactor(scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " rotated " << c.rotated
                                              << " flips " << c.flippedX << c.flippedY);
            Sprite* sprite = Sprite::createWithTexture(
                texture, Rect(10 / scale, 20 / scale, 64 / scale, 32 / scale), c.rotated);
            ASSERT_NE(sprite, nullptr);
            sprite->setFlippedX(c.flippedX);
            sprite->setFlippedY(c.flippedY);
            EXPECT_TRUE(sameCoords(sprite->getQuad(), c.expected));
        }
    }
}

TEST_F(SpriteTest, TrimOffsetPlacesTheQuadAndFlipsMirrorIt) {
    struct Case {
        bool flippedX, flippedY;
        Vec2 lowerLeft;
    };
    const std::vector<Case> cases = {
        {false, false, Vec2(30, 12)},
        {true, false, Vec2(20, 12)},
        {false, true, Vec2(30, 18)},
        {true, true, Vec2(20, 18)},
    };
    Texture2D* texture = makeTexture(128, 128, true);
    // Rectangle 50 × 50 of an untrimmed 100 × 80 with offset (5, -3).
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 50, 50), false,
                                                        Vec2(5, -3), Size(100, 80));
    // Centred, the 50 × 50 quad would start at ((100 - 50) / 2, (80 - 50) / 2) = (25, 15), and the
    // offset moves it to (30, 12). A flip in x negates the x offset, giving 25 - 5 = 20, and a
    // flip in y negates the y offset, giving 15 + 3 = 18.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flips " << c.flippedX << c.flippedY);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flippedX);
        sprite->setFlippedY(c.flippedY);
        // The content size is the untrimmed size, not the size of the rectangle.
        EXPECT_TRUE(sprite->getContentSize().equals(Size(100, 80)));
        EXPECT_TRUE(sprite->getOffsetPosition().equals(c.lowerLeft));
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_FLOAT_EQ(quad.bl.vertices.x, c.lowerLeft.x);
        EXPECT_FLOAT_EQ(quad.bl.vertices.y, c.lowerLeft.y);
        EXPECT_FLOAT_EQ(quad.tr.vertices.x, c.lowerLeft.x + 50);
        EXPECT_FLOAT_EQ(quad.tr.vertices.y, c.lowerLeft.y + 50);
        // Flipping does not change which frame counts as displayed.
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    }
}

TEST_F(SpriteTest, VertexColourIsPremultipliedOnlyForPremultipliedTextures) {
    struct Case {
        bool premultiplied;
        Color3B colour;
        GLubyte opacity;
        Color4B expected;
    };
    // Premultiplied textures scale each channel by opacity / 255, e.g. 200 × 128 / 255 = 100.4
    // gives 100 and 50 × 128 / 255 = 25.1 gives 25. Straight-alpha textures keep the colour and
    // carry the opacity only in alpha.
    const std::vector<Case> cases = {
        {true, Color3B::WHITE, 255, Color4B(255, 255, 255, 255)},
        {true, Color3B::WHITE, 128, Color4B(128, 128, 128, 128)},
        {true, Color3B(200, 100, 50), 128, Color4B(100, 50, 25, 128)},
        {true, Color3B::WHITE, 0, Color4B(0, 0, 0, 0)},
        {false, Color3B::WHITE, 128, Color4B(255, 255, 255, 128)},
        {false, Color3B(200, 100, 50), 64, Color4B(200, 100, 50, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "premultiplied " << c.premultiplied << " opacity " << int(c.opacity));
        Sprite* sprite = Sprite::createWithTexture(makeTexture(4, 4, c.premultiplied));
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);
        // The opacity-modifies-RGB flag and the source blend factor follow the texture's alpha
        // kind: GL_ONE for premultiplied and GL_SRC_ALPHA otherwise.
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        const BlendFunc blend = sprite->getBlendFunc();
        EXPECT_EQ(blend.src, c.premultiplied ? GLenum(GL_ONE) : GLenum(GL_SRC_ALPHA));
        for (const V3F_C4B_T2F* corner : {&sprite->getQuad().bl, &sprite->getQuad().br,
                                          &sprite->getQuad().tl, &sprite->getQuad().tr}) {
            EXPECT_EQ(corner->colors, c.expected);
        }
    }
}

TEST_F(SpriteTest, ImagesThatDoNotLoadGiveNoSpriteOrTheWhiteTexture) {
    bundle.writeFile("broken.png", "not an image");
    // A missing file and a file that does not decode both make create return null, not a sprite on
    // a fallback texture.
    EXPECT_EQ(Sprite::create("absent.png"), nullptr);
    EXPECT_EQ(Sprite::create("broken.png"), nullptr);

    // With no image, the sprite uses the shared 2 × 2 white texture from the texture cache, with
    // an empty rectangle, an empty content size and the anchor in the middle.
    Sprite* plain = Sprite::create();
    ASSERT_NE(plain, nullptr);
    Texture2D* white = plain->getTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white,
              Director::getInstance()->getTextureCache()->getTextureForKey("/cc_2x2_white_image"));
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_TRUE(plain->getTextureRect().equals(Rect()));
    EXPECT_TRUE(plain->getContentSize().equals(Size()));
    EXPECT_TRUE(plain->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));

    Sprite* sprite = Sprite::createWithTexture(makeTexture(8, 8, true));
    // Setting a texture by a missing file name falls back to the white texture and resets the
    // rectangle to empty.
    sprite->setTexture("absent.png");
    EXPECT_EQ(sprite->getTexture(), white);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect()));
    // A null texture also falls back to the white texture.
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(sprite->getTexture(), white);
}

TEST_F(SpriteTest, UnknownFrameAndAnimationNamesLeaveTheSpriteUnchanged) {
    Texture2D* texture = makeTexture(64, 64, true);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(8, 8, 16, 16), false,
                                                        Vec2(1, 1), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The quad is copied here so that the whole struct can be compared byte for byte afterwards.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();

    // None of these three calls finds anything, and each must leave the displayed frame and the
    // quad as they were.
    sprite->setSpriteFrame("no such frame");
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setDisplayFrameWithAnimationName("no such animation", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(std::memcmp(&before, &sprite->getQuad(), sizeof(before)), 0);
    // The name is confirmed to be unknown to the animation cache.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("no such animation"), nullptr);

    // Creating from an unknown frame name or a null frame gives null instead of an empty sprite.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, SpriteFrameDescribesWhatTheSpriteShows) {
    // At scale 2, points and pixels differ, and the reported frame's pixel values are still
    // expected to equal those passed to createWithTexture.
    Director::getInstance()->setContentScaleFactor(2);
    Texture2D* texture = makeTexture(64, 64, true);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(8, 4, 16, 12), true,
                                                        Vec2(2, -2), Size(20, 18));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    SpriteFrame* shown = sprite->getSpriteFrame();
    // getSpriteFrame hands back a frame other than the one the sprite was given, yet
    // isFrameDisplayed is still expected to accept it.
    ASSERT_NE(shown, frame);
    EXPECT_EQ(shown->getTexture(), texture);
    EXPECT_TRUE(shown->getRectInPixels().equals(Rect(8, 4, 16, 12)));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getOffsetInPixels().equals(Vec2(2, -2)));
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(Size(20, 18)));
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    // Each call makes a frame of its own.
    EXPECT_NE(sprite->getSpriteFrame(), shown);
}

TEST_F(SpriteTest, OddRectanglesGiveOddPicturesButNoFault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, negative, huge and float-overflowing rectangles, for which the test only requires that
    // sprites are made, drawn and counted without fault.
    const std::vector<Rect> rects = {Rect(nan, nan, nan, nan), Rect(-10, -10, -50, -20),
                                     Rect(0, 0, 1e30f, 1e30f), Rect(1e38f, -1e38f, 1e38f, 1e38f)};
    Texture2D* texture = makeTexture(8, 8, true);
    Node* root = Node::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    root->addChild(batch);
    for (const Rect& rect : rects) {
        for (const bool rotated : {false, true}) {
            Sprite* self = Sprite::createWithTexture(texture, rect, rotated);
            self->setFlippedX(true);
            root->addChild(self);
            Sprite* batched = Sprite::createWithTexture(texture, rect, rotated);
            batched->setFlippedY(true);
            batch->addChild(batched);
            // The child's frame adds a NaN x offset and a near-maximum y offset on top of the odd
            // rectangle.
            batched->addChild(Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(
                texture, rect, rotated, Vec2(nan, 1e38f), rect.size)));
        }
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    // 4 rectangles × 2 rotations × 2 sprites each (the batched one and its child) give 16 quads.
    // The sprites added to root are not children of the batch, so they add none.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 16);
}

using SpriteFrameLoopTest = test::FrameLoopFixture;

TEST_F(SpriteFrameLoopTest, AnOffScreenSpriteQueuesNothingUntilItMovesBack) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(makeTexture(8, 8, true));
    sprite->setPosition(32, 32);
    scene->addChild(sprite);
    director->runFirstScene(scene);
    // frame() runs one frame, and the test expects it to return 1 while the 8 × 8 sprite is on
    // screen.
    EXPECT_EQ(frame(), 1u);

    // At x 200 the sprite is off screen and must queue nothing, on this frame and on the next.
    sprite->setPosition(200, 32);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(frame(), 0u);
    // Moving back must take effect at once and on later frames too, so being culled once must not
    // stick.
    sprite->setPosition(60, 32);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 1u);
}

}  // namespace
}  // namespace engine
