#pragma once

#include <memory>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Font.h"

namespace engine {

class BMFontConfiguration;

/// A bitmap font: a parsed .fnt description (shared through the configuration cache) and its
/// glyph image, turned into a complete font atlas at once.
class FontFNT : public Font {
public:
    /// The font of the description (autoreleased), with the image offset given in pixels; null
    /// (with a log line) when the description gives no configuration or its image does not load.
    static FontFNT* create(const std::string& fntFilePath,
                           const Vec2& imageOffset = Vec2(0.0f, 0.0f));
    /// Releases every cached configuration (the Director's reset).
    static void purgeCachedData();

    ~FontFNT() override;

    /// A new atlas with one letter per character definition and the image as page 0; null when
    /// the configuration has no characters or line height, or the image does not load.
    FontAtlas* createFontAtlas() override;
    /// Null for an empty text; entry i is the kerning of the pair (i, i + 1), the last entry 0.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    /// The amount stored for the pair, 0 when there is none.
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;

    const BMFontConfiguration* getConfiguration() const { return _configuration.get(); }
    /// Points.
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

private:
    RefPtr<BMFontConfiguration> _configuration;
    Vec2 _imageOffset;
};

}  // namespace engine
