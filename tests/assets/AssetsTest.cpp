// The game's resource files: every name the game loads is found in its folder and reads through
// the engine's readers, and the generator writes the committed files again byte for byte.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/image/Image.h"
#include "engine/io/Base64.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "host/audio/AudioFile.h"
#include "host/storage/Bundle.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Returns the folder named by ENGINE_TEST_RESOURCES when it is set and not empty, otherwise the
// compile-time ASSET_RESOURCES. The fixture's SetUp fails any test for which this comes out empty.
std::string resourcesFolder() {
    const char* folder = getenv("ENGINE_TEST_RESOURCES");
    return folder && *folder ? folder : ASSET_RESOURCES;
}

// Reads the whole file in binary mode, so the bytes are compared unchanged. A file that cannot be
// opened gives an empty string rather than an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A resolution subfolder name paired with the content scale the game sets for it.
struct Resolution {
    const char* folder;
    float scale;
};
// mdpi must come first: the picture test records the mdpi size in the first pass and checks the
// hdpi size against it in the second.
const Resolution kResolutions[] = {{"mdpi", 1.0f}, {"hdpi", 2.0f}};

/// Points the file utilities at the game's resources with the search order of the game's
/// start-up: the tutorials' and the images' resolution folders, then the six folders.
void searchLikeTheGame(const Resolution& resolution) {
    host::Bundle::setResourceRoot(resourcesFolder());
    // Starts a fresh instance so the search paths of a previous resolution do not carry over into
    // this one.
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->assignSearchPaths({"Animations", "Fonts", "Sounds", "Particle", "Images", "Defaults"});
    // Passing true puts the path in front. Adding Tutorials after Images therefore leaves
    // Tutorials searched first, then Images, then the six folders.
    files->addSearchPath(std::string("Images/") + resolution.folder + "/", true);
    files->addSearchPath(std::string("Tutorials/") + resolution.folder + "/", true);
    // Set to 1 for mdpi and 2 for hdpi, so sizes in points match at both resolutions.
    Director::getInstance()->setContentScaleFactor(resolution.scale);
}

// Releases the image when the holder leaves scope, including when an ASSERT returns early from the
// test.
struct ImageHolder {
    ImageHolder() : image(new Image()) {}
    ~ImageHolder() { image->release(); }
    Image* image;
};

/// The alpha of a decoded RGBA image at a pixel.
int alphaAt(const Image& image, int x, int y) {
    // Assumes four bytes per pixel, row by row, with alpha last. For pixel (2, 1) in an image 10
    // wide the index is (1*10+2)*4+3 = 51. The index is computed in size_t so large images cannot
    // overflow an int.
    return image.getData()[(size_t(y) * image.getWidth() + x) * 4 + 3];
}

/// The chunk types of a PNG file, in order.
std::vector<std::string> pngChunks(const std::string& bytes) {
    std::vector<std::string> chunks;
    // Skips the 8-byte PNG signature. Each chunk then has a 4-byte big-endian length, a 4-byte
    // type, its data and a 4-byte CRC.
    size_t at = 8;
    // Stops once fewer than 8 bytes remain, so reading the length and the type never goes past the
    // end.
    while (at + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const size_t length = (size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        chunks.push_back(bytes.substr(at + 4, 4));
        // Moves past the length, type and CRC fields (12 bytes) plus the data to reach the next
        // chunk.
        at += 12 + length;
    }
    return chunks;
}

// The shared fixture for the tests that read committed resources. It gives each test a temporary
// bundle, which the generator tests use as scratch space.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(resourcesFolder().empty()) << "ENGINE_TEST_RESOURCES is not set";
    }

    TempBundle bundle;
};

// Where each name lives; pictures under "Images/" come at both resolutions.
enum class Home { Images, Particle, Sounds, Defaults, Fonts };

struct Named {
    const char* name;
    Home home;
};

// Every resource name the game loads, with the folder it must be found in. Names with Home::Images
// resolve under Images/mdpi or Images/hdpi, depending on the resolution that is set.
const Named kEveryName[] = {
    {"background_main.png", Home::Images}, {"hole.png", Home::Images},
    {"hole.plist", Home::Images},          {"frame.png", Home::Images},
    {"candy.png", Home::Images},           {"streak.png", Home::Images},
    {"btn_soundON.png", Home::Images},     {"btn_soundOFF.png", Home::Images},
    {"btn_pause.png", Home::Images},       {"btn_retry.png", Home::Images},
    {"btn_ratings.png", Home::Images},     {"btn_rate_game.png", Home::Images},
    {"btn_share.png", Home::Images},       {"btn_facebook.png", Home::Images},
    {"btn_play.png", Home::Images},        {"tittle_GameName.png", Home::Images},
    {"tittle_GameOver.png", Home::Images}, {"counter_backing.png", Home::Images},
    {"pollen.plist", Home::Particle},      {"pollen.png", Home::Particle},
    {"btn_menu_click.mp3", Home::Sounds},  {"yum.mp3", Home::Sounds},
    {"game_over.mp3", Home::Sounds},       {"tick_tack.mp3", Home::Sounds},
    {"bg_menu_main.mp3", Home::Sounds},    {"bg_game1.mp3", Home::Sounds},
    {"bg_menu_result.mp3", Home::Sounds},  {"db.dic.plist", Home::Defaults},
    {"ios_ids.plist", Home::Defaults},     {"sdkbox_config.json", Home::Defaults},
    {"Comfortaa-Bold.ttf", Home::Fonts},
};

TEST_F(AssetsTest, EveryNameResolvesIntoItsFolderAtBothResolutions) {
    for (const Resolution& resolution : kResolutions) {
        searchLikeTheGame(resolution);
        for (const Named& named : kEveryName) {
            SCOPED_TRACE(std::string(named.name) + " at " + resolution.folder);
            std::string folder;
            // Works out the expected folder; only Images depends on the resolution.
            switch (named.home) {
                case Home::Images:
                    folder = std::string("Images/") + resolution.folder;
                    break;
                case Home::Particle:
                    folder = "Particle";
                    break;
                case Home::Sounds:
                    folder = "Sounds";
                    break;
                case Home::Defaults:
                    folder = "Defaults";
                    break;
                case Home::Fonts:
                    folder = "Fonts";
                    break;
            }
            const std::string found = FileUtils::getInstance()->resolveFullPath(named.name);
            ASSERT_FALSE(found.empty()) << "missing";
            // Both sides are made canonical, so "./", "..", symlinks and doubled separators do not
            // cause a mismatch.
            EXPECT_EQ(fs::weakly_canonical(found),
                      fs::weakly_canonical(fs::path(resourcesFolder()) / folder / named.name));
        }
    }
}

// Largest sizes in points the screens leave room for; 0 means "exactly the other bound".
struct PictureRule {
    const char* name;
    int width;
    int height;
    bool exact;
    bool opaque;
};

// For each picture: the largest mdpi width and height (a width of 0 skips the bound), whether the
// size must match exactly, and whether every pixel must be fully opaque. hole.png is only checked
// for format, chunks and doubling here.
const PictureRule kPictures[] = {
    {"background_main.png", 640, 1136, true, true},
    {"hole.png", 0, 0, false, false},  // its frames are checked with the sheet
    {"frame.png", 300, 300, true, false},
    {"candy.png", 72, 72, true, false},
    {"streak.png", 16, 16, true, false},
    {"btn_soundON.png", 88, 88, false, false},
    {"btn_soundOFF.png", 88, 88, false, false},
    {"btn_pause.png", 88, 88, false, false},
    {"btn_retry.png", 88, 88, false, false},
    {"btn_ratings.png", 88, 88, false, false},
    {"btn_rate_game.png", 88, 88, false, false},
    {"btn_share.png", 88, 88, false, false},
    {"btn_facebook.png", 88, 88, false, false},
    {"btn_play.png", 150, 150, false, false},
    {"tittle_GameName.png", 560, 140, false, false},
    {"tittle_GameOver.png", 560, 140, false, false},
    {"counter_backing.png", 420, 260, true, false},
};

TEST_F(AssetsTest, EveryPictureDecodesAsRgbaAndHdpiHasTwiceThePixels) {
    for (const PictureRule& rule : kPictures) {
        SCOPED_TRACE(rule.name);
        // Filled in during the mdpi pass and used in the hdpi pass, so a picture that fails at
        // mdpi also distorts its hdpi check.
        int mdpiWidth = 0;
        int mdpiHeight = 0;
        for (const Resolution& resolution : kResolutions) {
            SCOPED_TRACE(resolution.folder);
            searchLikeTheGame(resolution);
            const std::string path = FileUtils::getInstance()->resolveFullPath(rule.name);
            ASSERT_FALSE(path.empty()) << "missing";
            const std::string bytes = readBytes(path);
            // In a PNG the IHDR bit depth sits at offset 24 and the colour type at 25: 8 signature
            // bytes, then 4 length and 4 type, then 8 bytes of width and height. 33 bytes is the
            // signature plus the whole IHDR chunk with its CRC.
            ASSERT_GT(bytes.size(), 33u);
            EXPECT_EQ(bytes[24], 8) << "not 8 bits a channel";
            EXPECT_EQ(bytes[25], 6) << "not RGBA";
            for (const std::string& chunk : pngChunks(bytes)) {
                EXPECT_TRUE(chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND")
                    << "a " << chunk << " chunk (times and texts change between runs)";
            }
            ImageHolder holder;
            ASSERT_TRUE(holder.image->initWithImageFile(path)) << "does not decode";
            const Image& image = *holder.image;
            ASSERT_EQ(image.getRenderFormat(), Texture2D::PixelFormat::RGBA8888);
            if (resolution.scale == 1.0f) {
                mdpiWidth = image.getWidth();
                mdpiHeight = image.getHeight();
                // With rule.width 0 neither bound is checked; for example hole.png only has to
                // decode and double.
                if (rule.width > 0) {
                    EXPECT_LE(mdpiWidth, rule.width);
                    EXPECT_LE(mdpiHeight, rule.height);
                }
                if (rule.exact) {
                    EXPECT_EQ(mdpiWidth, rule.width);
                    EXPECT_EQ(mdpiHeight, rule.height);
                }
            } else {
                // For example, a 72×72 mdpi candy.png must be 144×144 in hdpi.
                EXPECT_EQ(image.getWidth(), 2 * mdpiWidth);
                EXPECT_EQ(image.getHeight(), 2 * mdpiHeight);
            }
            if (rule.opaque) {
                // Counts every pixel whose alpha is not 255, so a single translucent pixel fails
                // an opaque picture.
                int clear = 0;
                for (int y = 0; y < image.getHeight(); ++y) {
                    for (int x = 0; x < image.getWidth(); ++x) {
                        clear += alphaAt(image, x, y) != 255;
                    }
                }
                EXPECT_EQ(clear, 0) << "pixels that are not opaque";
            }
        }
    }
}

TEST_F(AssetsTest, FrameIsOpenOnTheHorizontalAxis) {
    struct Spot {
        const char* where;
        double x, y;  // points
        bool opaque;
    };
    // At rotation 0: walls top and bottom, gaps left and right, a clear centre; the same after
    // a half turn, since the spots map onto each other.
    const Spot spots[] = {{"top wall", 150, 15, true},
                          {"bottom wall", 150, 285, true},
                          {"left side", 15, 150, false},
                          {"right side", 285, 150, false},
                          {"centre", 150, 150, false}};
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        searchLikeTheGame(resolution);
        ImageHolder holder;
        ASSERT_TRUE(holder.image->initWithImageFile(
            FileUtils::getInstance()->resolveFullPath("frame.png")));
        for (const Spot& spot : spots) {
            SCOPED_TRACE(spot.where);
            // Spots are given in points and scaled to pixels. At hdpi the top wall (150, 15) is
            // read at pixel (300, 30).
            const int alpha = alphaAt(*holder.image, int(spot.x * resolution.scale),
                                      int(spot.y * resolution.scale));
            // Partial alpha fails either way: walls must be exactly 255 and open spots exactly 0.
            if (spot.opaque) {
                EXPECT_EQ(alpha, 255);
            } else {
                EXPECT_EQ(alpha, 0);
            }
        }
    }
}

// The frame names the game's screens build with their patterns.
std::vector<std::string> creatureFrames() {
    std::vector<std::string> names;
    // The three patterns give 4 + 8 + 5 = 17 names, from hole2_01.png to hole3_05.png. This
    // matches the 17 frames the sheet test expects.
    const std::pair<const char*, int> patterns[] = {
        {"hole2_%02d.png", 4}, {"hole_%02d.png", 8}, {"hole3_%02d.png", 5}};
    for (const auto& [pattern, count] : patterns) {
        for (int i = 1; i <= count; ++i) {
            char name[100];
            // %02d pads to two digits, so frame 1 becomes "01". The buffer is far larger than any
            // of these names.
            snprintf(name, sizeof name, pattern, i);
            names.push_back(name);
        }
    }
    return names;
}

class AssetsSheetTest : public test::RendererFixture {};

TEST_F(AssetsSheetTest, HoleSheetGivesTheCreatureFramesOnItsTextureAtBothResolutions) {
    ASSERT_FALSE(resourcesFolder().empty());
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        searchLikeTheGame(resolution);
        // A fresh cache per resolution, so frames loaded from the mdpi sheet cannot satisfy the
        // hdpi lookups.
        SpriteFrameCache::destroyInstance();
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        cache->addSpriteFramesWithFile("hole.plist");
        const std::string texturePath = FileUtils::getInstance()->resolveFullPath("hole.png");
        // The texture cache is keyed by the resolved full path. Loading the sheet must have put
        // hole.png there under that key, otherwise this comes back null.
        Texture2D* texture =
            Director::getInstance()->getTextureCache()->getTextureForKey(texturePath);
        ASSERT_NE(texture, nullptr) << "hole.png was not loaded for the sheet";

        const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile("hole.plist");
        ASSERT_TRUE(sheet.count("frames"));
        // Exactly 17 entries, the same count as creatureFrames(), so the sheet holds no frames
        // beyond those names.
        EXPECT_EQ(sheet.at("frames").asValueMap().size(), 17u)
            << "the sheet holds only the creature";

        for (const std::string& name : creatureFrames()) {
            SCOPED_TRACE(name);
            SpriteFrame* frame = cache->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << "missing frame";
            EXPECT_EQ(frame->getTexture(), texture);
            EXPECT_FALSE(frame->isRotated());
            const Rect pixels = frame->getRectInPixels();
            EXPECT_GE(pixels.origin.x, 0);
            EXPECT_GE(pixels.origin.y, 0);
            // The pixel rect must lie wholly inside the texture, so no frame samples past its
            // edge.
            EXPECT_LE(pixels.origin.x + pixels.size.width, texture->getPixelsWide());
            EXPECT_LE(pixels.origin.y + pixels.size.height, texture->getPixelsHigh());
            // Sizes are in points, so both resolutions report 180 and only the pixel rect grows at
            // hdpi.
            EXPECT_FLOAT_EQ(frame->getRect().size.width, 180);
            EXPECT_FLOAT_EQ(frame->getRect().size.height, 180);
        }
    }
}

TEST_F(AssetsTest, PollenListCarriesItsKeysAndEmbedsItsOwnTexture) {
    searchLikeTheGame(kResolutions[0]);
    FileUtils* files = FileUtils::getInstance();
    const ValueMap list = files->getValueMapFromFile("pollen.plist");
    ASSERT_FALSE(list.empty()) << "pollen.plist does not read";
    // A missing key gives NaN. Every equality and greater-than check against NaN fails, so a
    // missing key is reported as a failure.
    const auto number = [&](const char* key) {
        return list.count(key) ? list.at(key).asFloat() : NAN;
    };
    // A missing emitterType becomes -1, which fails the check that follows.
    const int emitterType = list.count("emitterType") ? list.at("emitterType").asInt() : -1;
    EXPECT_TRUE(emitterType == 0 || emitterType == 1);
    EXPECT_EQ(number("duration"), -1.0f);
    EXPECT_GT(number("maxParticles"), 0.0f);
    EXPECT_GT(number("particleLifespan"), 0.0f);
    EXPECT_EQ(number("blendFuncSource"), 770.0f);
    EXPECT_EQ(number("blendFuncDestination"), 771.0f);
    EXPECT_EQ(number("finishColorAlpha"), 0.0f);
    ASSERT_TRUE(list.count("textureFileName"));
    // The texture file the list names must resolve to the committed Particle/pollen.png.
    EXPECT_EQ(fs::weakly_canonical(files->resolveFullPath(list.at("textureFileName").asString())),
              fs::weakly_canonical(fs::path(resourcesFolder()) / "Particle/pollen.png"));

    // The embedded copy takes the road a particle system takes: Base64, inflate, decode.
    ASSERT_TRUE(list.count("textureImageData"));
    const std::string text = list.at("textureImageData").asString();
    unsigned char* packed = nullptr;
    // base64Decode returns the decoded length and hands back a buffer through packed. Any length
    // of zero or less fails the assertion below.
    const int packedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                          unsigned(text.size()), &packed);
    // The buffer is owned by unique_ptr with free, so it is released on every early return from an
    // ASSERT.
    std::unique_ptr<unsigned char, decltype(&free)> packedOwner(packed, free);
    ASSERT_GT(packedLength, 0);
    // The decoded bytes must be gzip data before inflateMemory is asked to unpack them.
    EXPECT_TRUE(ZipUtils::isGZipBuffer(packed, size_t(packedLength)));
    unsigned char* png = nullptr;
    const size_t pngLength = ZipUtils::inflateMemory(packed, size_t(packedLength), &png);
    std::unique_ptr<unsigned char, decltype(&free)> pngOwner(png, free);
    ASSERT_GT(pngLength, 0u);
    ImageHolder embedded;
    // Decodes the inflated PNG straight from memory, the same way the file version is decoded from
    // disk.
    ASSERT_TRUE(embedded.image->initWithImageData(png, ssize_t(pngLength)));
    ImageHolder file;
    ASSERT_TRUE(file.image->initWithImageFile(files->resolveFullPath("pollen.png")));
    ASSERT_EQ(embedded.image->getWidth(), file.image->getWidth());
    ASSERT_EQ(embedded.image->getHeight(), file.image->getHeight());
    // Sizes and data lengths are asserted first, so the memcmp below never reads past either
    // buffer.
    ASSERT_EQ(embedded.image->getDataLen(), file.image->getDataLen());
    EXPECT_EQ(std::memcmp(embedded.image->getData(), file.image->getData(),
                          size_t(file.image->getDataLen())),
              0);
}

TEST_F(AssetsTest, EverySoundDecodesWithinItsLimits) {
    struct Sound {
        const char* name;
        bool music;
    };
    const Sound sounds[] = {{"btn_menu_click.mp3", false}, {"yum.mp3", false},
                            {"game_over.mp3", false},      {"tick_tack.mp3", false},
                            {"bg_menu_main.mp3", true},    {"bg_game1.mp3", true},
                            {"bg_menu_result.mp3", true}};
    searchLikeTheGame(kResolutions[0]);
    // About 0.708 in linear amplitude: 10^(-3/20). This is the highest peak a sound may reach.
    const double minus3dB = std::pow(10.0, -3.0 / 20.0);
    for (const Sound& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const std::string path = FileUtils::getInstance()->resolveFullPath(sound.name);
        ASSERT_FALSE(path.empty()) << "missing";
        std::string error;
        const std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, &error);
        ASSERT_NE(file, nullptr) << "does not decode: " << error;
        const int channels = file->channels();
        // Interleaved 16-bit samples: lengthFrames frames times the channel count.
        std::vector<std::int16_t> samples(size_t(file->lengthFrames()) * size_t(channels));
        const std::int64_t read = file->readFrames(file->lengthFrames(), samples.data());
        EXPECT_EQ(read, file->lengthFrames());
        EXPECT_FALSE(file->fileDataFormat().linearPCM) << "not compressed";
        EXPECT_EQ(file->sampleRate(), 44100);
        EXPECT_LE(channels, 2);
        // A frame is one sample per channel, so frames divided by the rate gives seconds; 882000
        // frames at 44100 Hz is 20 s.
        const double seconds = double(file->lengthFrames()) / file->sampleRate();
        if (sound.music) {
            EXPECT_EQ(channels, 2);
            EXPECT_GE(seconds, 20.0);
            EXPECT_LE(seconds, 40.0);
        } else {
            EXPECT_LT(seconds, 1.0);
        }
        float peak = 0;
        for (std::int16_t s : samples) {
            // Divides by 32768, so the most negative sample -32768 maps to a peak of exactly 1.0.
            peak = std::max(peak, std::fabs(s / 32768.0f));
        }
        EXPECT_GT(peak, 0.1f) << "silent";
        EXPECT_LE(peak, minus3dB) << "peaks above -3 dBFS";
        // A constant bit rate: the encoder's first frame says "Info", not "Xing".
        const std::string head = readBytes(path).substr(0, 64);
        EXPECT_NE(head.find("Info"), std::string::npos);
    }
}

TEST_F(AssetsTest, GameFontMapsEveryCharacterOfTheGameTexts) {
    searchLikeTheGame(kResolutions[0]);
    const std::string path = FileUtils::getInstance()->resolveFullPath("Comfortaa-Bold.ttf");
    ASSERT_FALSE(path.empty())
        << "Comfortaa-Bold.ttf is missing (the build copies it from fonts-comfortaa)";
    FT_Library library = nullptr;
    // FreeType returns 0 on success from both initialisation and face opening.
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << "not a font";
    const std::string texts = std::string("0123456789 !") + "Best score" + "Cool" + "Glombi" +
                              "Juicy" + "Love it!" + "Amazing!" + "Impossibly!" + "Yohoo!!!!!";
    // Each character is cast to unsigned char before lookup, so it is treated as a code point from
    // 0 to 255. FT_Get_Char_Index returns 0 when the font has no glyph for it; repeated characters
    // are simply checked again.
    for (char c : texts) {
        EXPECT_NE(FT_Get_Char_Index(face, static_cast<unsigned char>(c)), 0u)
            << "no glyph for '" << c << "'";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

/// Every string in a JSON value, depth first.
void collectStrings(const rapidjson::Value& value, std::vector<std::string>* out) {
    // Only values are collected. Object member names, numbers, booleans and nulls add nothing.
    if (value.IsString()) {
        out->push_back(value.GetString());
    } else if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            collectStrings(it->value, out);
        }
    } else if (value.IsArray()) {
        for (const auto& item : value.GetArray()) {
            collectStrings(item, out);
        }
    }
}

TEST_F(AssetsTest, ConfigurationFilesCarryTheirKeys) {
    searchLikeTheGame(kResolutions[0]);
    FileUtils* files = FileUtils::getInstance();

    const ValueMap table = files->getValueMapFromFile("db.dic.plist");
    ASSERT_TRUE(table.count("common") && table.at("common").getType() == Value::Type::MAP);
    const ValueMap& common = table.at("common").asValueMap();
    ASSERT_TRUE(common.count("defaults") && common.at("defaults").getType() == Value::Type::MAP);
    const ValueMap& defaults = common.at("defaults").asValueMap();
    // Each tuning value must be stored as a real number, either double or float; an integer type
    // fails.
    for (const char* key :
         {"start_round_time", "min_round_time", "dx_round_time", "dx_round_time_reset",
          "speed_dx_round_time", "speed_square_1", "speed_square_2", "chance_spawn", "chance_s1_s2",
          "chance_repeat_side", "chance_force_repeat_side"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(defaults.count(key)) << "missing";
        const Value::Type type = defaults.at(key).getType();
        EXPECT_TRUE(type == Value::Type::DOUBLE || type == Value::Type::FLOAT) << "not a real";
    }
    ASSERT_TRUE(defaults.count("difficulty"));
    EXPECT_EQ(defaults.at("difficulty").getType(), Value::Type::STRING);
    // The round time reaches its minimum within a minute: each step waits out its interval
    // plus at most one tick.
    const float start = defaults.at("start_round_time").asFloat();
    const float minimum = defaults.at("min_round_time").asFloat();
    const float step = defaults.at("dx_round_time").asFloat();
    const float interval = defaults.at("speed_dx_round_time").asFloat();
    ASSERT_GT(step, 0.0f);
    ASSERT_GT(minimum, 0.0f);
    // The number of decrements from start down to the minimum, rounded up. For example, start 2,
    // minimum 1 and step 0.1 give 10 steps.
    const float steps = std::ceil((start - minimum) / step);
    // Each step is charged its interval plus one tick at the longest, which is start. With
    // interval 3 the example gives 10 × (3 + 2) = 50 s, which is within the 60 s limit.
    EXPECT_LE(steps * (interval + start), 60.0f);

    const ValueMap ids = files->getValueMapFromFile("ios_ids.plist");
    ASSERT_TRUE(ids.count("Leaderboards") &&
                ids.at("Leaderboards").getType() == Value::Type::VECTOR);
    // Checked for emptiness before the first element is read.
    ASSERT_FALSE(ids.at("Leaderboards").asValueVector().empty());
    EXPECT_EQ(ids.at("Leaderboards").asValueVector()[0].getType(), Value::Type::STRING);
    ASSERT_TRUE(ids.count("Achievements"));
    EXPECT_EQ(ids.at("Achievements").getType(), Value::Type::VECTOR);
    ASSERT_TRUE(ids.count("appID"));
    EXPECT_EQ(ids.at("appID").getType(), Value::Type::STRING);

    const std::string json = files->getStringFromFile("sdkbox_config.json");
    rapidjson::Document document;
    document.Parse(json.c_str());
    ASSERT_FALSE(document.HasParseError());
    ASSERT_TRUE(document.IsObject() && document.HasMember("ios") && document["ios"].IsObject());
    const rapidjson::Value& ios = document["ios"];
    ASSERT_TRUE(ios.HasMember("AdMob") && ios["AdMob"].HasMember("id"));
    EXPECT_TRUE(ios["AdMob"]["id"].IsString());
    ASSERT_TRUE(ios.HasMember("FlurryAnalytics") && ios["FlurryAnalytics"].HasMember("APIKey"));
    ASSERT_TRUE(ios.HasMember("Chartboost"));
    for (const char* key : {"id", "signature", "ads"}) {
        EXPECT_TRUE(ios["Chartboost"].HasMember(key)) << key;
    }
    std::vector<std::string> strings;
    collectStrings(document, &strings);
    // The whole document, member names excepted, must hold exactly four string values, each of
    // them "placeholder".
    EXPECT_EQ(strings.size(), 4u);
    for (const std::string& s : strings) {
        EXPECT_EQ(s, "placeholder") << "a real key, id or signature";
    }
}

// ---- The generator ----------------------------------------------------------------------

int run(const std::string& command) {
    // std::system returns a wait status. This gives the exit code for a normal exit and -1 when
    // the command ended any other way, such as by a signal.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    // Wraps the text in single quotes, so paths with spaces reach the shell as one word.
    return "'" + text + "'";
}

std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> names;
    // Walks every level below the root and keeps only regular files, as paths relative to the
    // root. That makes the generated tree and the committed tree comparable by name.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.insert(fs::relative(entry.path(), root).string());
        }
    }
    return names;
}

TEST_F(AssetsTest, GeneratorReproducesTheCommittedResourcesByteForByte) {
    const fs::path out = fs::path(bundle.scratch()) / "Resources";
    // The generator writes into a fresh Resources folder in scratch space; its standard output is
    // discarded.
    ASSERT_EQ(run(quoted(ASSET_GEN_PATH) + " " + quoted(out.string()) + " > /dev/null"), 0);
    const std::set<std::string> made = filesUnder(out);
    std::set<std::string> committed = filesUnder(resourcesFolder());
    // The font is the build's copy of its package's file, not the generator's.
    committed.erase("Fonts/Comfortaa-Bold.ttf");
    // Both sets are sorted, so this catches both missing files and extra files.
    EXPECT_EQ(made, committed);
    uintmax_t total = 0;
    // Sums the committed files. The font was removed above and is not counted.
    for (const std::string& name : committed) {
        total += fs::file_size(fs::path(resourcesFolder()) / name);
    }
    // 4u << 20 is 4194304 bytes, that is 4 MiB.
    EXPECT_LT(total, 4u << 20) << "the resources outgrow 4 MiB";
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        // Compared as whole byte strings, so any change at all fails, timestamps included.
        EXPECT_TRUE(readBytes((out / name).string()) ==
                    readBytes((fs::path(resourcesFolder()) / name).string()))
            << "differs from the committed file";
    }
}

TEST_F(AssetsTest, GeneratorReproducesTheCommittedStatisticsDigits) {
    const std::string out = bundle.scratch() + "/FpsDigitsImage.cpp";
    // The --fps-digits option writes a C++ source, which must match the engine's committed
    // FpsDigitsImage.cpp.
    ASSERT_EQ(run(quoted(ASSET_GEN_PATH) + " --fps-digits " + quoted(out) + " > /dev/null"), 0);
    EXPECT_TRUE(readBytes(out) ==
                readBytes(std::string(ENGINE_SOURCE_DIR) + "/engine/core/FpsDigitsImage.cpp"))
        << "differs from the committed source";
}

TEST_F(AssetsTest, GeneratorWithoutTheFontStopsAndWritesNothing) {
    const fs::path out = fs::path(bundle.scratch()) / "Resources";
    // Points --font at a file that does not exist and captures standard error in a log in scratch
    // space.
    const std::string command = quoted(ASSET_GEN_PATH) + " --font " +
                                quoted(bundle.scratch() + "/no-such-font.ttf") + " " +
                                quoted(out.string()) + " 2> " + quoted(bundle.scratch() + "/log");
    EXPECT_NE(run(command), 0);
    // The output folder must not even be created when the font is missing.
    EXPECT_FALSE(fs::exists(out));
    // The error message must name the fonts-comfortaa package.
    EXPECT_NE(readBytes(bundle.scratch() + "/log").find("fonts-comfortaa"), std::string::npos);
}

}  // namespace
}  // namespace engine
