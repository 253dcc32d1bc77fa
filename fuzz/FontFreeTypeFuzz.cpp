// TrueType fonts from bytes: opening the face at a size (with an outline or a distance field),
// rendering the letters of a text into a page (each once), kerning the text.
//
// Input: byte 0 the point size (1 to 128), byte 1 the variant (bits 0-1 the outline size, bit 2
// the distance field), byte 2 the length n of the UTF-8 text that follows, then the font file.
// The font goes through a file in the run's scratch folder, as fonts reach the engine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/io/StringUtils.h"
#include "engine/math/Rect.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const int pointSize = 1 + data[0] % 128;
    const int outline = data[1] & 3;
    const bool distanceField = (data[1] & 4) != 0;
    const std::size_t textLength = data[2];
    if (size < 3 + textLength) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 3), textLength);
    const std::string path =
        fuzz::writeScratchFile("font.ttf", data + 3 + textLength, size - 3 - textLength);

    engine::FontFreeType* font = engine::FontFreeType::create(
        path, pointSize, engine::GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    if (font == nullptr) {
        return 0;
    }
    std::u16string utf16;
    if (!engine::utf8ToUtf16(text, utf16)) {
        utf16 = u"Hi AV";
    }
    // A page as the atlas keeps it, two bytes a pixel covering both kinds: one for the whole
    // run, as nothing reads it back.
    static std::vector<unsigned char> page(engine::FontAtlas::CacheTextureWidth *
                                           engine::FontAtlas::CacheTextureHeight * 2);
    int penX = 0;
    // Each letter is drawn once, as the atlas keeps the letters it has drawn: a repeated letter
    // only repeats work the engine never does.
    std::set<char16_t> drawn;
    for (const char16_t code : utf16) {
        if (!drawn.insert(code).second) {
            continue;
        }
        long width = 0;
        long height = 0;
        engine::Rect rect;
        int advance = 0;
        const unsigned char* bitmap = font->getGlyphBitmap(code, width, height, rect, advance);
        if (bitmap != nullptr && width > 0 && height > 0) {
            font->renderCharAt(page.data(), penX % 512, 0, bitmap, width, height);
            penX += static_cast<int>(width) + 1;
        }
    }
    int count = 0;
    std::unique_ptr<int[]> kernings = font->getHorizontalKerningForTextUTF16(utf16, count);
    (void)kernings;
    (void)font->getFontMaxHeight();
    (void)font->getFontAscender();
    font->release();
    return 0;
}
