// An object's init may be called again on a live object; it then has the state a new one has.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/audio/ios/CDFloatInterpolator.h"
#include "engine/audio/ios/CDPropertyModifier.h"
#include "engine/io/StringUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/scene/SpriteTestSupport.h"

namespace engine {
namespace {

/// A property modifier whose set-up a test can run again, as a subclass's create does.
class ModifierSetUpAgain : public audio::CDPropertyModifier {
public:
    static ModifierSetUpAgain* create(Ref* target, int type, float startVal, float endVal) {
        return make<ModifierSetUpAgain>(target, type, startVal, endVal);
    }
    // Calls init again on an object already set up, so its state can be compared with one that
    // create made fresh.
    bool setUpAgain(Ref* target, int type, float startVal, float endVal) {
        return init(target, type, startVal, endVal);
    }
};

// Packs every piece of state a re-init must reset into one string: texture and rect, flips, blend
// function, the opacity-modifies-colour flag, batch node, offset and the raw quad. A single
// EXPECT_EQ then compares them all at once and prints any difference.
std::string describe(const Sprite* sprite) {
    const BlendFunc& blend = sprite->getBlendFunc();
    const Rect& rect = sprite->getTextureRect();
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    std::string quadBytes;
    // The quad is written out byte by byte in hex. A vertex, colour or texture coordinate left
    // over from before the re-init therefore changes the string.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&quad);
    for (std::size_t i = 0; i < sizeof(quad); ++i) {
        // Two hex digits plus the terminator fill the three chars, so snprintf never truncates.
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", bytes[i]);
        quadBytes += hex;
    }
    return formatString(
        "texture %p rect %g,%g %gx%g flips %d %d blend %u %u premultiplied colour %d batch %p "
        "offset %g,%g quad %s",
        static_cast<const void*>(sprite->getTexture()), rect.origin.x, rect.origin.y,
        rect.size.width, rect.size.height, sprite->isFlippedX(), sprite->isFlippedY(), blend.src,
        blend.dst, sprite->isOpacityModifyRGB(), static_cast<const void*>(sprite->getBatchNode()),
        sprite->getOffsetPosition().x, sprite->getOffsetPosition().y, quadBytes.c_str());
}

std::string describe(const audio::CDPropertyModifier* modifier) {
    return formatString("stop at the end %d start %g end %g curve %d",
                        modifier->stopTargetWhenComplete, modifier->startValue(),
                        modifier->endValue(), modifier->interpolationType());
}

// A pair that ran to its end must come back with zero elapsed time and not done, or this string
// differs from a new pair's.
std::string describe(const ActionInterval* action) {
    return formatString("duration %g elapsed %g done %d", action->getDuration(),
                        action->getElapsed(), action->isDone());
}

// A null image prints as "none", so a disabled image left over from before the re-init shows up.
std::string nameOf(const Node* image) {
    return image != nullptr ? image->getName() : "none";
}

// Lists every child with its visibility. Images from an earlier set-up that stay as children would
// lengthen this string.
std::string describe(const MenuItemSprite* item) {
    std::string children;
    for (const Node* child : item->getChildren()) {
        children += " " + nameOf(child) + (child->isVisible() ? " shown" : " hidden");
    }
    return formatString(
        "enabled %d selected %d images %s %s %s size %gx%g children%s", item->isEnabled(),
        item->isSelected(), nameOf(item->getNormalImage()).c_str(),
        nameOf(item->getSelectedImage()).c_str(), nameOf(item->getDisabledImage()).c_str(),
        item->getContentSize().width, item->getContentSize().height, children.c_str());
}

// A pair of delays of 1 and 2 s, new.
template <class Pair>
std::string newPair() {
    return describe(Pair::createWithTwoActions(DelayTime::create(1), DelayTime::create(2)));
}

// A pair run to its end on the target, then set up again as newPair's.
template <class Pair>
std::string pairRunThenSetUpAgain(Node* target) {
    // Two 5-second delays, then steps of 0 and 20 seconds. Twenty seconds is more than both delays
    // together, so the pair ends however it combines them.
    Pair* pair = Pair::createWithTwoActions(DelayTime::create(5), DelayTime::create(5));
    pair->startWithTarget(target);
    pair->step(0.0f);
    pair->step(20.0f);
    // The re-init uses the 1- and 2-second delays of newPair, so the two descriptions can match.
    EXPECT_TRUE(pair->initWithTwoActions(DelayTime::create(1), DelayTime::create(2)));
    return describe(pair);
}

class SetUpAgainTest : public test::RendererFixture {};

TEST_F(SetUpAgainTest, AnObjectSetUpAgainHasTheStateOfANewOne) {
    // Straight alpha, so that a new sprite's blending differs from the premultiplied default.
    Texture2D* texture =
        test::textureFromPixels(std::vector<unsigned char>(4 * 4 * 4, 0x80), 4, 4, false);
    // A different size and a premultiplied flag set to true make this texture differ from the
    // first one in every way the description shows.
    Texture2D* other =
        test::textureFromPixels(std::vector<unsigned char>(8 * 8 * 4, 0xFF), 8, 8, true);
    Node* target = Node::create();
    // Naming each sprite lets describe show which images a menu item holds.
    const auto image = [](Texture2D* of, const char* name) {
        Sprite* sprite = Sprite::createWithTexture(of);
        sprite->setName(name);
        return sprite;
    };

    struct Case {
        const char* name;
        // The state of a new object set up with the case's arguments.
        std::function<std::string()> fresh;
        // The state of an object changed every way a user can, then set up again with them.
        std::function<std::string()> again;
    };
    // Each case compares an object changed and then set up again with a new object set up with the
    // same arguments.
    const Case cases[] = {
        {"Sprite",
         [&] { return describe(Sprite::createWithTexture(texture, Rect(0, 0, 2, 2), false)); },
         [&] {
             // Starts from a frame cut from the other texture. Flips, blend, colour flag and batch
             // node are then all changed before the re-init.
             Sprite* sprite = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(
                 other, Rect(1, 1, 4, 4), false, Vec2(1, 2), Size(8, 8)));
             sprite->setFlippedX(true);
             sprite->setFlippedY(true);
             sprite->setBlendFunc(BlendFunc::ADDITIVE);
             sprite->setOpacityModifyRGB(false);
             // The re-init must also clear the batch node, whose pointer is part of the
             // description.
             sprite->setBatchNode(SpriteBatchNode::createWithTexture(other));
             EXPECT_TRUE(sprite->initWithTexture(texture, Rect(0, 0, 2, 2), false));
             return describe(sprite);
         }},
        {"Sprite with its own texture",
         [&] { return describe(Sprite::createWithTexture(texture, Rect(0, 0, 2, 2), false)); },
         [&] {
             // Here the texture stays the same. The blend function and colour flag must still go
             // back to what a new sprite gets for that texture.
             Sprite* sprite = Sprite::createWithTexture(texture);
             sprite->setBlendFunc(BlendFunc::ADDITIVE);
             sprite->setOpacityModifyRGB(true);
             EXPECT_TRUE(sprite->initWithTexture(texture, Rect(0, 0, 2, 2), false));
             return describe(sprite);
         }},
        {"CDPropertyModifier",
         [&] {
             return describe(ModifierSetUpAgain::create(target, audio::kIT_Linear, 0.0f, 1.0f));
         },
         [&] {
             // Every value differs from the fresh case: the curve, the start and end values, and
             // the stop flag.
             ModifierSetUpAgain* modifier =
                 ModifierSetUpAgain::create(target, audio::kIT_SCurve, 2.0f, 3.0f);
             modifier->stopTargetWhenComplete = true;
             modifier->setEndValue(5.0f);
             EXPECT_TRUE(modifier->setUpAgain(target, audio::kIT_Linear, 0.0f, 1.0f));
             return describe(modifier);
         }},
        {"Sequence", newPair<Sequence>, [&] { return pairRunThenSetUpAgain<Sequence>(target); }},
        {"Spawn", newPair<Spawn>, [&] { return pairRunThenSetUpAgain<Spawn>(target); }},
        {"MenuItemSprite",
         [&] {
             MenuItemSprite* item = MenuItemImage::create("", "", nullptr);
             item->initWithNormalSprite(image(texture, "normal"), image(texture, "selected"),
                                        nullptr, nullptr);
             return describe(item);
         },
         [&] {
             MenuItemSprite* item = MenuItemImage::create("", "", nullptr);
             item->initWithNormalSprite(image(other, "old normal"), image(other, "old selected"),
                                        image(other, "old disabled"), nullptr);
             // Disabled and selected before the second set-up. The new item must come back
             // enabled, unselected and showing only the new images.
             item->setEnabled(false);
             item->selected();
             item->initWithNormalSprite(image(texture, "normal"), image(texture, "selected"),
                                        nullptr, nullptr);
             return describe(item);
         }},
    };
    // SCOPED_TRACE puts the case's name in any failure message from the comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.again(), c.fresh());
    }
}

}  // namespace
}  // namespace engine
