/*
 * Checks how SpriteFrameCache turns property-list sprite sheets into named SpriteFrames. The
 * helpers at the top build plist text in memory. Each test writes that text into the fixture's
 * bundle next to white PNG textures, calls addSpriteFramesWithFile, then looks frames up by name.
 * The tests cover the four sheet formats at two content scales, aliases and duplicate names, a
 * sheet being read only once, where the texture path comes from, retrying after a missing texture,
 * malformed input, and frames outliving the cache through sprites. Several tests destroy the
 * singleton between cases so that each case starts from an empty cache.
 */
#include "engine/scene/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// Wraps body in the root dictionary of an XML property list, so body must already be a run of key
// and value elements.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

// key and str wrap text in one plist element without escaping it, so any name passed in must not
// contain markup characters.
std::string key(const std::string& name) {
    return "<key>" + name + "</key>";
}

std::string str(const std::string& text) {
    return "<string>" + text + "</string>";
}

// A sheet of the format with the given frames ("name" → dictionary body).
std::string sheet(int format, const std::vector<std::pair<std::string, std::string>>& frames,
                  const std::string& extraMetadata = std::string()) {
    // Each frame becomes a key named frame.first followed by a dictionary holding frame.second
    // verbatim, so an empty body gives a frame with no keys at all.
    std::string body = key("frames") + "<dict>";
    for (const auto& frame : frames) {
        body += key(frame.first) + "<dict>" + frame.second + "</dict>";
    }
    // The metadata dictionary always carries the format integer, and extraMetadata is spliced in
    // after it inside the same dictionary, e.g. a textureFileName key with its string.
    body += "</dict>" + key("metadata") + "<dict>" + key("format") + "<integer>" +
            std::to_string(format) + "</integer>" + extraMetadata + "</dict>";
    return plist(body);
}

class SpriteFrameCacheTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        // The cache is a singleton, so tests that destroy it must fetch the new instance again
        // rather than keep this pointer.
        cache = SpriteFrameCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }

    // Writes a white PNG into the bundle under name, so a sheet named after it can find its
    // texture.
    void writePng(const std::string& name, unsigned int width = 64, unsigned int height = 64) {
        test::writeWhitePng(bundle, name, width, height);
    }

    // Looks the texture up in the director's texture cache by its full bundle path, which is the
    // key a loaded sheet's texture is expected to be stored under.
    Texture2D* textureOf(const std::string& name) {
        return Director::getInstance()->getTextureCache()->getTextureForKey(bundle.path(name));
    }

    SpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, SheetFormatsGiveFramesInPixelsAndPoints) {
    struct Case {
        const char* label;
        int format;
        std::string frame;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // Expected values are in pixels. The original size is compared by magnitude, so an
    // originalWidth of -40 must come back as 40, and the most negative 32-bit value must give
    // 2147483648 without wrapping. Format 1 has no rotation even when rotated is set. Format 3
    // takes the size from spriteSize and only the origin from textureRect, so the 99 × 99 there is
    // ignored. A brace string of the wrong shape yields zeros for that field.
    const std::vector<Case> cases = {
        {"format 0", 0,
         key("x") + "<real>10</real>" + key("y") + "<real>20</real>" + key("width") +
             "<real>64</real>" + key("height") + "<real>32</real>" + key("offsetX") +
             "<real>2</real>" + key("offsetY") + "<real>-4</real>" + key("originalWidth") +
             "<integer>-40</integer>" + key("originalHeight") + "<integer>36</integer>",
         Rect(10, 20, 64, 32), false, Vec2(2, -4), Size(40, 36)},
        {"format 0, most negative width", 0,
         key("originalWidth") + "<integer>-2147483648</integer>", Rect(), false, Vec2(),
         Size(2147483648.0f, 0)},
        {"format 1", 1,
         key("frame") + str("{{10,20},{64,32}}") + key("offset") + str("{2,-4}") +
             key("sourceSize") + str("{70,40}"),
         Rect(10, 20, 64, 32), false, Vec2(2, -4), Size(70, 40)},
        {"format 1 ignores rotation", 1,
         key("frame") + str("{{10,20},{64,32}}") + key("rotated") + "<true/>", Rect(10, 20, 64, 32),
         false, Vec2(), Size()},
        {"format 2", 2,
         key("frame") + str("{{10,20},{64,32}}") + key("rotated") + "<true/>" + key("offset") +
             str("{2,-4}") + key("sourceSize") + str("{70,40}"),
         Rect(10, 20, 64, 32), true, Vec2(2, -4), Size(70, 40)},
        {"format 3", 3,
         key("spriteSize") + str("{64,32}") + key("spriteOffset") + str("{2,-4}") +
             key("spriteSourceSize") + str("{70,40}") + key("textureRect") +
             str("{{10,20},{99,99}}") + key("textureRotated") + "<true/>",
         Rect(10, 20, 64, 32), true, Vec2(2, -4), Size(70, 40)},
        {"malformed strings read as zeros", 2,
         key("frame") + str("{{10,20},64,32}") + key("offset") + str("2,-4") + key("sourceSize") +
             str("{70}"),
         Rect(), false, Vec2(), Size()},
    };
    writePng("sheet.png");
    // Every case runs at scales 1 and 2. Pixel values must stay as written, while point values are
    // the pixel values divided by the scale, e.g. offset (2, -4) becomes (1, -2) at scale 2.
    for (const float scale : {1.0f, 2.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " at scale " + std::to_string(scale));
            // A fresh cache is needed for each case because a sheet already loaded under a name is
            // not read again, so the rewritten sheet.plist would otherwise be ignored.
            SpriteFrameCache::destroyInstance();
            cache = SpriteFrameCache::getInstance();
            // The scale is set before the sheet is added, so the frames are built at that scale.
            Director::getInstance()->setContentScaleFactor(scale);
            bundle.writeFile("sheet.plist", sheet(c.format, {{"f", c.frame}}));
            cache->addSpriteFramesWithFile("sheet.plist");
            SpriteFrame* frame = cache->getSpriteFrameByName("f");
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
            EXPECT_TRUE(frame->getRect().equals(
                Rect(c.rect.origin.x / scale, c.rect.origin.y / scale, c.rect.size.width / scale,
                     c.rect.size.height / scale)));
            EXPECT_EQ(frame->isRotated(), c.rotated);
            EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
            EXPECT_TRUE(frame->getOffset().equals(c.offset / scale));
            EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, c.original.width);
            EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, c.original.height);
            EXPECT_FLOAT_EQ(frame->getOriginalSize().width, c.original.width / scale);
            // The sheet names no texture, so its frames must use sheet.png, the file named after
            // the plist.
            EXPECT_EQ(frame->getTexture(), textureOf("sheet.png"));
        }
    }
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrameAndOnlyStoredFramesGetThem) {
    writePng("a.png");
    writePng("b.png");
    // Builds a format 3 frame body with a 3 × 4 rectangle at (1, 2) and an aliases array that
    // lists each given name.
    const auto aliased = [](const std::vector<std::string>& aliases) {
        std::string body = key("textureRect") + str("{{1,2},{3,4}}") + key("spriteSize") +
                           str("{3,4}") + key("aliases") + "<array>";
        for (const std::string& alias : aliases) {
            body += str(alias);
        }
        return body + "</array>";
    };
    bundle.writeFile("a.plist", sheet(3, {{"shared", aliased({"one", "two"})}}));
    // The second sheet's frame of the same name is skipped, and so are its aliases.
    bundle.writeFile("b.plist",
                     sheet(3, {{"shared", aliased({"three"})}, {"own", aliased({"four"})}}));
    // Order matters here: a.plist is added first, so its shared frame, on a.png, is the one kept.
    cache->addSpriteFramesWithFile("a.plist");
    cache->addSpriteFramesWithFile("b.plist");

    SpriteFrame* shared = cache->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getTexture(), textureOf("a.png"));
    EXPECT_EQ(cache->getSpriteFrameByName("one"), shared);
    EXPECT_EQ(cache->getSpriteFrameByName("two"), shared);
    EXPECT_EQ(cache->getSpriteFrameByName("three"), nullptr);
    ASSERT_NE(cache->getSpriteFrameByName("own"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("four"), cache->getSpriteFrameByName("own"));
    EXPECT_EQ(cache->getSpriteFrameByName("nothing"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ASheetLoadsOnceWithoutReadingItAgain) {
    writePng("sheet.png");
    bundle.writeFile("sheet.plist", sheet(1, {{"first", ""}}));
    cache->addSpriteFramesWithFile("sheet.plist");
    // Rewriting the file under the same name has no effect, because the second call must not read
    // it, so second never appears.
    bundle.writeFile("sheet.plist", sheet(1, {{"second", ""}}));
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(cache->getSpriteFrameByName("first"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("second"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TexturePathComesFromTheMetadataOrTheSheetName) {
    struct Case {
        const char* sheetName;
        std::string metadata;
        const char* image;
    };
    // Without textureFileName, the texture is the sheet path with its extension replaced by .png,
    // or with .png appended when there is no extension. A dot in a directory name, as in
    // sheets.v2, is not taken for an extension. A textureFileName is resolved against the sheet's
    // directory, and an empty one falls back to the sheet name.
    const std::vector<Case> cases = {
        {"hole.plist", "", "hole.png"},
        {"sheets/candy.plist", key("textureFileName") + str("pic.png"), "sheets/pic.png"},
        {"sheets.v2/hole", "", "sheets.v2/hole.png"},
        {"sheets.v2/named.plist", key("textureFileName") + str(""), "sheets.v2/named.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetName);
        writePng(c.image);
        // Frame names differ from case to case because the cache is kept across these cases.
        const std::string frameName = std::string("frame of ") + c.sheetName;
        bundle.writeFile(c.sheetName, sheet(1, {{frameName, ""}}, c.metadata));
        cache->addSpriteFramesWithFile(c.sheetName);
        SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), textureOf(c.image));
    }
}

TEST_F(SpriteFrameCacheTest, ASheetWhoseTextureIsMissingIsTriedAgain) {
    bundle.writeFile("late.plist", sheet(1, {{"late", ""}}));
    // With late.png absent, nothing is stored and the sheet must not count as loaded, since the
    // call after the texture appears is expected to read it and add the frame.
    cache->addSpriteFramesWithFile("late.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("late"), nullptr);
    writePng("late.png");
    cache->addSpriteFramesWithFile("late.plist");
    EXPECT_NE(cache->getSpriteFrameByName("late"), nullptr);

    // A sheet that is not there at all adds nothing either.
    cache->addSpriteFramesWithFile("absent.plist");
    // A frame added earlier must survive a load that finds no file.
    EXPECT_NE(cache->getSpriteFrameByName("late"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MalformedSheetsStoreNothing) {
    writePng("bad.png");
    // Each entry breaks the sheet in one way: no frames key, frames that is not a dictionary,
    // frames given as an array, frame entries that are not dictionaries, formats 4 and -1 for
    // which no frames are expected, and text that is not a plist at all.
    const std::vector<std::string> sheets = {
        plist(""),
        plist(key("frames") + str("not a dictionary")),
        plist(key("frames") + "<array><dict/></array>"),
        plist(key("frames") + "<dict>" + key("f") + str("not a frame") + key("g") +
              "<integer>3</integer></dict>"),
        sheet(4, {{"f", key("x") + "<real>1</real>"}}),
        sheet(-1, {{"f", key("x") + "<real>1</real>"}}),
        "this is not a property list",
    };
    for (const std::string& contents : sheets) {
        SCOPED_TRACE(contents);
        // A fresh cache each time keeps one case's frames, or its record of a loaded sheet, from
        // hiding the result of the next case.
        SpriteFrameCache::destroyInstance();
        cache = SpriteFrameCache::getInstance();
        bundle.writeFile("bad.plist", contents);
        cache->addSpriteFramesWithFile("bad.plist");
        EXPECT_EQ(cache->getSpriteFrameByName("f"), nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName("g"), nullptr);
    }
}

TEST_F(SpriteFrameCacheTest, FramesOutliveTheCacheThroughTheirSprites) {
    writePng("sheet.png");
    bundle.writeFile(
        "sheet.plist",
        sheet(1, {{"f", key("frame") + str("{{0,0},{8,8}}") + key("sourceSize") + str("{8,8}")}}));
    cache->addSpriteFramesWithFile("sheet.plist");
    // The sprite takes its frame from the cache by name, so it has to be created after the sheet
    // is added.
    Sprite* sprite = Sprite::createWithSpriteFrameName("f");
    ASSERT_NE(sprite, nullptr);
    // The retain here and the release at the end hold the sprite across the cache's destruction,
    // leaving its frame reachable only through the sprite.
    sprite->retain();
    SpriteFrameCache::destroyInstance();
    // The frame the sprite holds must still report the 8 × 8 rectangle after the cache that made
    // it is gone.
    SpriteFrame* frame = sprite->getSpriteFrame();
    EXPECT_TRUE(frame->getRect().equals(Rect(0, 0, 8, 8)));
    // getInstance after destroyInstance gives an empty cache, because frames are not carried over.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("f"), nullptr);
    sprite->release();
}

}  // namespace
}  // namespace engine
