/*
 * Renders glyphs of outline font files through FreeType for the engine's font atlases. create
 * checks the outline width, builds the font, records its glyph collection and opens a face over
 * font bytes that a reference-counted cache shares per file name. getGlyphBitmap yields a glyph's
 * pixels, one grey byte each, or two (outline then glyph) when an outline is set, and renderCharAt
 * writes them into a page buffer, first turning them into a distance map when distance fields are
 * enabled. All fonts share one FreeType library; a live-font count makes shutdown wait for the
 * last font.
 */
#include "engine/scene/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/FileUtils.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/scene/FontAtlas.h"

namespace engine {

namespace {

/// Sizes beyond these are refused: the page is 512 pixels square, and a bigger request only
/// costs memory and time for pixels that are cut off anyway.
constexpr double kMaxPixelSize = 2048.0;
// Compared after the content scale factor: an outline of 100 points at scale 3 is 300 pixels and
// refused.
constexpr double kMaxOutlinePixels = 256.0;
// Together with kMaxGlyphEms this caps a glyph side at min(4096, 8 × ppem) pixels.
constexpr long kMaxGlyphSide = 4096;
// makeDistanceMap refuses larger glyph bitmaps, which bounds its three double-precision working
// images.
constexpr long kMaxDistanceMapSide = 1024;
/// No glyph of a real font spans more than about 4 em (the tallest signs of mathematical fonts);
/// one drawn beyond twice that comes from a broken face and only costs time to render.
constexpr long kMaxGlyphEms = 8;

/// The bytes of one font file, shared by every font of that file. The records must not move:
/// faces read the bytes in place (the map's nodes stay where they are).
struct FontData {
    ByteBuffer data;
    // The number of FontFreeType objects that took this entry in createFontObject; the destructor
    // erases the entry when it reaches 0.
    int referenceCount = 0;
};

// Keyed by the font name exactly as passed to create, so two spellings of one path read the file
// twice.
std::unordered_map<std::string, FontData>& fontDataCache() {
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}

// Created lazily by getFTLibrary and destroyed only by doneFreeType.
FT_Library s_library = nullptr;
bool s_freeTypeInitialized = false;
/// A shutdown asked for while fonts still use the library waits for the last of them.
bool s_shutdownPending = false;
// Incremented in every constructor and decremented in every destructor, including those of fonts
// whose creation failed.
int s_liveFonts = 0;

// Asking for the library clears a pending shutdown, so a font created after a deferred
// shutdownFreeType keeps the library alive.
FT_Library getFTLibrary() {
    if (!s_freeTypeInitialized) {
        // On failure nothing is marked initialised, so the next call tries again.
        if (FT_Init_FreeType(&s_library) != 0) {
            logMessage("FontFreeType: the FreeType library cannot be initialised");
            s_library = nullptr;
            return nullptr;
        }
        s_freeTypeInitialized = true;
    }
    s_shutdownPending = false;
    return s_library;
}

// Resets all three flags so a later getFTLibrary initialises a fresh library.
void doneFreeType() {
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_freeTypeInitialized = false;
    s_shutdownPending = false;
}

/// 26.6 fixed point to whole pixels, held to a range no layout sum can overflow.
int pixelsOf(FT_Pos value) {
    // The shift drops the six fractional bits: 100 (1.5625 px) gives 1. The limit 1 << 20 is
    // 1048576 pixels either way.
    constexpr FT_Pos kLimit = 1 << 20;
    return static_cast<int>(std::clamp<FT_Pos>(value >> 6, -kLimit, kLimit));
}

/// The longest side, in pixels, a glyph of the face at its current size may have.
long maxGlyphSide(const FT_FaceRec_* face) {
    // At 32 pixels per em this gives min(4096, 8 × 32) = 256; the floor of 1 keeps a tiny size
    // from allowing no pixels at all.
    const long em =
        std::max<long>(1, std::max(face->size->metrics.x_ppem, face->size->metrics.y_ppem));
    return std::min(kMaxGlyphSide, kMaxGlyphEms * em);
}

/// The bitmap (of a size the caller has bounded) as rows of one byte a pixel, 0 to 255, no
/// padding. Other pixel modes (mono, fewer grey levels, colour) are converted; false when that
/// cannot be done.
bool copyGreyBitmap(FT_Library library, const FT_Bitmap& source, std::vector<unsigned char>& out,
                    long& width, long& height) {
    width = static_cast<long>(source.width);
    height = static_cast<long>(source.rows);
    out.clear();
    // An empty bitmap, such as a space, succeeds with an empty vector, which callers treat as a
    // blank.
    if (width == 0 || height == 0) {
        return true;
    }
    if (source.buffer == nullptr) {
        return false;
    }
    // Fast path for 8-bit grey with a non-negative pitch of at least the width, copied row by row
    // without padding; anything else goes through conversion.
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY && source.num_grays == 256 && source.pitch >= 0 &&
        static_cast<unsigned int>(source.pitch) >= source.width) {
        out.resize(static_cast<std::size_t>(width * height));
        for (long row = 0; row < height; ++row) {
            std::memcpy(out.data() + row * width, source.buffer + row * source.pitch,
                        static_cast<std::size_t>(width));
        }
        return true;
    }
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    // Conversion with alignment 1 gives one byte per pixel but keeps the source's number of grey
    // levels, e.g. 2 for a mono bitmap.
    if (FT_Bitmap_Convert(library, &source, &converted, 1) != 0 || converted.buffer == nullptr ||
        converted.pixel_mode != FT_PIXEL_MODE_GRAY) {
        FT_Bitmap_Done(library, &converted);
        return false;
    }
    const long pitch = std::labs(converted.pitch);
    const int levels = converted.num_grays;
    // The converted bitmap must keep the source's dimensions and hold whole rows, or the copy
    // below would read past it.
    if (converted.width != source.width || converted.rows != source.rows || pitch < width) {
        FT_Bitmap_Done(library, &converted);
        return false;
    }
    out.resize(static_cast<std::size_t>(width * height));
    for (long row = 0; row < height; ++row) {
        const unsigned char* from = converted.buffer + row * pitch;
        unsigned char* to = out.data() + row * width;
        for (long column = 0; column < width; ++column) {
            const int value = from[column];
            // Fewer than 256 levels are stretched to 0..255: with 2 levels a 1 becomes 255; with 4
            // levels a 2 becomes 170.
            to[column] = levels > 1 && levels != 256
                             ? static_cast<unsigned char>(std::min(255, value * 255 / (levels - 1)))
                             : static_cast<unsigned char>(value);
        }
    }
    FT_Bitmap_Done(library, &converted);
    return true;
}

/// Copies rows of bytesPerPixel pixels into the 512-pixel page at (posX, posY), cutting off
/// whatever falls outside the page.
void copyIntoPage(unsigned char* dest, int bytesPerPixel, int posX, int posY,
                  const unsigned char* source, long width, long height) {
    // Only what lies to the right of and below the position is kept: a 40-pixel-wide glyph at x
    // 490 keeps 22 columns.
    constexpr int kSide = FontAtlas::CacheTextureWidth;
    if (dest == nullptr || source == nullptr || posX < 0 || posY < 0 || posX >= kSide ||
        posY >= kSide) {
        return;
    }
    const long columns = std::min<long>(width, kSide - posX);
    const long rows = std::min<long>(height, FontAtlas::CacheTextureHeight - posY);
    for (long row = 0; row < rows; ++row) {
        // Destination rows are kSide pixels apart and source rows width pixels apart, so the
        // clipped columns of each source row are skipped.
        std::memcpy(dest + (static_cast<std::size_t>(posY + row) * kSide + posX) * bytesPerPixel,
                    source + static_cast<std::size_t>(row * width) * bytesPerPixel,
                    static_cast<std::size_t>(columns) * bytesPerPixel);
    }
}

// ---- anti-aliased Euclidean distance transform (Gustavson and Strand) ----

constexpr double kSqrt2 = 1.4142136;
// The starting distance of uncovered pixels; any real estimate beats it.
constexpr double kFar = 1000000.0;

/// The unit gradient of the grey image at pixel k when it is an edge pixel (strictly between 0
/// and 1) inside the border; (0, 0) otherwise.
void gradientAt(const std::vector<double>& img, int w, int h, int k, double& gx, double& gy) {
    gx = 0.0;
    gy = 0.0;
    const int x = k % w;
    const int y = k / w;
    // Border pixels and pixels that are fully empty or fully covered give no gradient.
    if (x < 1 || x >= w - 1 || y < 1 || y >= h - 1 || !(img[k] > 0.0 && img[k] < 1.0)) {
        return;
    }
    // 3x3 kernels weighting the direct neighbours by √2; the result is then scaled to unit length.
    gx = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
         kSqrt2 * img[k + 1] + img[k + w + 1];
    gy = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
         kSqrt2 * img[k + w] + img[k + w + 1];
    double length = gx * gx + gy * gy;
    if (length > 0.0) {
        length = std::sqrt(length);
        gx /= length;
        gy /= length;
    }
}

/// The distance from a pixel's centre to the edge through it, from the edge direction and the
/// pixel's coverage.
double edgeDistance(double gx, double gy, double a) {
    // With an axis-aligned or zero gradient the edge crosses the pixel straight, and the distance
    // is linear in coverage: a = 0.25 gives 0.25, a = 0.75 gives -0.25.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    // Folding into gx ≥ gy ≥ 0 lets one set of formulas serve every direction.
    if (gx < gy) {
        std::swap(gx, gy);
    }
    // a1 is the coverage at which the edge reaches a pixel corner: below it the covered part is a
    // triangle, up to 1 - a1 a band, above that the uncovered part is a triangle. For a 45° edge
    // a1 is 0.5, and a = 0.5 gives -0.707 + 0.707 = 0.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

/// The transform over w x h grey images; its working rows serve one image after another.
class DistanceTransform {
public:
    // For each pixel, _distX and _distY hold the offset from the edge pixel nearest to it, and
    // _dist the resulting distance; all three are sized w × h once and refilled by each run.
    DistanceTransform(int w, int h)
        : _img(nullptr),
          _w(w),
          _h(h),
          _distX(static_cast<std::size_t>(w) * h),
          _distY(_distX.size()),
          _dist(_distX.size()) {}

    /// Distances of the pixels outside the shape of `img` (coverage 0) to its edge; negatives are
    /// 0. Valid until the next run.
    const std::vector<double>& run(const std::vector<double>& img) {
        _img = &img;
        std::fill(_distX.begin(), _distX.end(), 0);
        std::fill(_distY.begin(), _distY.end(), 0);
        const int count = _w * _h;
        for (int i = 0; i < count; ++i) {
            // Seeding: uncovered pixels start far, partly covered ones at their own sub-pixel edge
            // distance, fully covered ones at 0.
            if (img[i] <= 0.0) {
                _dist[i] = kFar;
            } else if (img[i] < 1.0) {
                double gx = 0.0;
                double gy = 0.0;
                gradientAt(img, _w, _h, i, gx, gy);
                _dist[i] = edgeDistance(gx, gy, img[i]);
            } else {
                _dist[i] = 0.0;
            }
        }
        sweep();
        // Covered pixels keep distances of 0 or below, so after clamping only pixels outside the
        // shape have a distance.
        for (double& d : _dist) {
            d = std::max(d, 0.0);
        }
        return _dist;
    }

private:
    // candidate - xc - yc × w is the edge pixel the neighbour refers to; (xi, yi) is the offset
    // from that edge pixel to the pixel being updated, and its length plus the sub-pixel edge
    // distance along that direction is the estimate.
    double distanceVia(int candidate, int xc, int yc, int xi, int yi) const {
        const std::vector<double>& img = *_img;
        int closest = candidate - xc - yc * _w;
        closest = std::clamp(closest, 0, _w * _h - 1);
        double a = std::clamp(img[closest], 0.0, 1.0);
        // A referenced pixel with no coverage has no edge, so this path gives no distance.
        if (a == 0.0) {
            return kFar;
        }
        const double dx = xi;
        const double dy = yi;
        const double di = std::sqrt(dx * dx + dy * dy);
        if (di != 0.0) {
            return di + edgeDistance(dx, dy, a);
        }
        // The pixel is its own nearest edge: the edge through it runs across its gradient.
        double gx = 0.0;
        double gy = 0.0;
        gradientAt(img, _w, _h, closest, gx, gy);
        return edgeDistance(gx, gy, a);
    }

    /// Takes the neighbour's nearest edge when it brings pixel i closer by more than 0.001.
    bool tryNeighbour(int i, int offset, int stepX, int stepY) {
        const double oldDist = _dist[i];
        // The offset from the edge pixel to i is the neighbour's offset plus the step from the
        // neighbour to i, e.g. +1 in x for the left neighbour.
        const int c = i + offset;
        const int newX = _distX[c] + stepX;
        const int newY = _distY[c] + stepY;
        // Most neighbours lead to the edge pixel this one already has, at the distance it has.
        if (newX == _distX[i] && newY == _distY[i]) {
            return false;
        }
        const double newDist = distanceVia(c, _distX[c], _distY[c], newX, newY);
        // The 0.001 margin keeps rounding differences between near-equal candidates from counting
        // as changes.
        if (newDist < oldDist - 1e-3) {
            _distX[i] = newX;
            _distY[i] = newY;
            _dist[i] = newDist;
            return true;
        }
        return false;
    }

    void sweep() {
        const int w = _w;
        const int h = _h;
        const int up = -w;
        const int down = w;
        bool changed = true;
        // Each pass can only lower distances, by more than 0.001 each time, so it ends.
        while (changed) {
            changed = false;
            // Forward pass, top to bottom: each row first takes the neighbours above and to the
            // left, then a right-to-left pass over the row takes the right neighbour.
            for (int y = 1; y < h; ++y) {
                // The first column has no left neighbours, so only the pixels above and
                // above-right are tried.
                int i = y * w;
                if (_dist[i] > 0.0) {
                    changed |= tryNeighbour(i, up, 0, 1);
                    if (w > 1) {
                        changed |= tryNeighbour(i, up + 1, -1, 1);
                    }
                }
                ++i;
                for (int x = 1; x < w - 1; ++x, ++i) {
                    if (_dist[i] <= 0.0) {
                        continue;
                    }
                    changed |= tryNeighbour(i, -1, 1, 0);
                    changed |= tryNeighbour(i, up - 1, 1, 1);
                    changed |= tryNeighbour(i, up, 0, 1);
                    changed |= tryNeighbour(i, up + 1, -1, 1);
                }
                // i is now the last column, which has no above-right neighbour.
                if (w > 1 && _dist[i] > 0.0) {
                    changed |= tryNeighbour(i, -1, 1, 0);
                    changed |= tryNeighbour(i, up - 1, 1, 1);
                    changed |= tryNeighbour(i, up, 0, 1);
                }
                i = y * w + w - 2;
                for (int x = w - 2; x >= 0; --x, --i) {
                    if (_dist[i] > 0.0) {
                        changed |= tryNeighbour(i, 1, -1, 0);
                    }
                }
            }
            // Backward pass, bottom to top, mirroring the forward one with the row below and a
            // left-to-right pass over the row.
            for (int y = h - 2; y >= 0; --y) {
                int i = y * w + w - 1;
                if (_dist[i] > 0.0) {
                    changed |= tryNeighbour(i, down, 0, -1);
                    if (w > 1) {
                        changed |= tryNeighbour(i, down - 1, 1, -1);
                    }
                }
                --i;
                for (int x = w - 2; x > 0; --x, --i) {
                    if (_dist[i] <= 0.0) {
                        continue;
                    }
                    changed |= tryNeighbour(i, 1, -1, 0);
                    changed |= tryNeighbour(i, down + 1, -1, -1);
                    changed |= tryNeighbour(i, down, 0, -1);
                    changed |= tryNeighbour(i, down - 1, 1, -1);
                }
                if (w > 1 && _dist[i] > 0.0) {
                    changed |= tryNeighbour(i, 1, -1, 0);
                    changed |= tryNeighbour(i, down + 1, -1, -1);
                    changed |= tryNeighbour(i, down, 0, -1);
                }
                i = y * w + 1;
                for (int x = 1; x < w; ++x, ++i) {
                    if (_dist[i] > 0.0) {
                        changed |= tryNeighbour(i, -1, 1, 0);
                    }
                }
            }
        }
    }

    const std::vector<double>* _img;
    int _w;
    int _h;
    std::vector<int> _distX;
    std::vector<int> _distY;
    std::vector<double> _dist;
};

}  // namespace

// ---- creation ----

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize,
                                   GlyphCollection glyphs, const char* customGlyphs,
                                   bool distanceFieldEnabled, int outline) {
    // The outline is given in points and scaled to pixels before the check.
    const double outlinePixels =
        static_cast<double>(outline) * Director::getInstance()->getContentScaleFactor();
    if (outlinePixels > kMaxOutlinePixels) {
        logMessage("FontFreeType: the outline %d of \"%s\" is too wide", outline, fontName.c_str());
        return nullptr;
    }
    // When outline > 0 the constructor also creates the stroker, before any face exists.
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (font == nullptr) {
        return nullptr;
    }
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    // The destructor undoes a partial createFontObject: it frees a face only when one was made and
    // gives back the data reference only when one was taken.
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    // Returned without autorelease; createFontAtlas gives up this reference.
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _fontRef(nullptr),
      _stroker(nullptr),
      _fontDataReferenced(false),
      _distanceFieldEnabled(distanceFieldEnabled),
      _outlineSize(0.0f) {
    // Counted before anything can fail, to match the decrement in every destructor.
    ++s_liveFonts;
    if (outline > 0) {
        // The stroker radius is in 26.6 fixed point: an outline of 2 points at scale 1.5 is 3
        // pixels, 192 units.
        _outlineSize = outline * Director::getInstance()->getContentScaleFactor();
        FT_Library library = getFTLibrary();
        if (library != nullptr && FT_Stroker_New(library, &_stroker) == 0) {
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

// The stroker and face go before the data entry can be erased, as the face reads those bytes; the
// library goes only when a shutdown is pending and this was the last live font.
FontFreeType::~FontFreeType() {
    if (_stroker != nullptr) {
        FT_Stroker_Done(_stroker);
    }
    if (_fontRef != nullptr) {
        FT_Done_Face(_fontRef);
    }
    if (_fontDataReferenced) {
        auto& cache = fontDataCache();
        const auto found = cache.find(_fontName);
        if (found != cache.end() && --found->second.referenceCount <= 0) {
            cache.erase(found);
        }
    }
    --s_liveFonts;
    if (s_liveFonts == 0 && s_shutdownPending && s_freeTypeInitialized) {
        doneFreeType();
    }
}

void FontFreeType::shutdownFreeType() {
    if (!s_freeTypeInitialized) {
        return;
    }
    // With fonts still alive only the request is recorded, and the last destructor completes it.
    if (s_liveFonts > 0) {
        s_shutdownPending = true;
        return;
    }
    doneFreeType();
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    // Set first so the destructor can find the cache entry even when a later step fails.
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        ++found->second.referenceCount;
    } else {
        found = cache.emplace(fontName, FontData()).first;
        found->second.referenceCount = 1;
    }
    // The reference is taken before the read, so the destructor's decrement always balances it,
    // even when the read fails.
    _fontDataReferenced = true;
    // An entry whose read failed stays empty until its font goes; a later font of the same name
    // reads again.
    FontData& entry = found->second;
    if (entry.data.isNull()) {
        entry.data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (entry.data.isNull()) {
            logMessage("FontFreeType: the font file \"%s\" cannot be read", fontName.c_str());
            return false;
        }
    }

    FT_Library library = getFTLibrary();
    if (library == nullptr) {
        return false;
    }
    FT_Face face = nullptr;
    // The face reads the shared bytes in place; the entry's reference keeps them until the face is
    // freed.
    if (FT_New_Memory_Face(library, entry.data.getBytes(),
                           static_cast<FT_Long>(entry.data.getSize()), 0, &face) != 0) {
        logMessage("FontFreeType: \"%s\" is not a font FreeType can open", fontName.c_str());
        return false;
    }
    // Kept at once so the destructor frees the face even when a later check fails.
    _fontRef = face;
    if (!FT_IS_SCALABLE(face)) {
        logMessage("FontFreeType: \"%s\" has no outlines to scale", fontName.c_str());
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        logMessage("FontFreeType: \"%s\" has no Unicode character map", fontName.c_str());
        return false;
    }
    // In 26.6 units at 72 dpi, one point is one pixel: size 20 at scale 2 gives 2560 units, 40
    // pixels. Sizes below one pixel, NaN, or above 2048 pixels are refused.
    const double charSize =
        64.0 * fontSize * static_cast<double>(Director::getInstance()->getContentScaleFactor());
    if (!(charSize >= 1.0) || charSize > kMaxPixelSize * 64.0 ||
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(charSize), static_cast<FT_F26Dot6>(charSize),
                         72, 72) != 0) {
        logMessage("FontFreeType: \"%s\" cannot be set at size %d", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

// ---- atlas and metrics ----

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    // Only an atlas with a texture at page 0 counts as made.
    bool made =
        atlas != nullptr && atlas->getTextures().count(0) != 0 && atlas->getTexture(0) != nullptr;
    // For a fixed glyph collection its letters are prepared now; DYNAMIC skips this.
    if (made && _usedGlyphs != GlyphCollection::DYNAMIC) {
        const char* glyphs = getCurrentGlyphCollection();
        std::u16string utf16;
        // A collection that does not convert from UTF-8 is skipped, leaving the atlas without
        // prepared letters.
        if (glyphs != nullptr && utf8ToUtf16(glyphs, utf16)) {
            atlas->prepareLetterDefinitions(utf16);
        }
    }
    if (!made) {
        logMessage("FontFreeType: no atlas for \"%s\"", _fontName.c_str());
        if (atlas != nullptr) {
            atlas->release();
        }
        atlas = nullptr;
    }
    // The atlas holds the font now; without an atlas this was the last reference. Nothing of
    // this font may be touched after it.
    release();
    return atlas;
}

std::unique_ptr<int[]> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                      int& outNumLetters) const {
    // With no face, outNumLetters is left as the caller had it.
    if (_fontRef == nullptr) {
        return nullptr;
    }
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) {
        return nullptr;
    }
    std::unique_ptr<int[]> sizes(new (std::nothrow) int[text.length()]());
    if (!sizes) {
        return nullptr;
    }
    // Entry c holds the kerning between characters c - 1 and c and entry 0 stays 0, so "AV" gives
    // 0, kern(A,V), the opposite order to FontFNT's table.
    if (FT_HAS_KERNING(_fontRef) && outNumLetters > 1) {
        for (int c = 1; c < outNumLetters; ++c) {
            sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
        }
    }
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    if (_fontRef == nullptr) {
        return 0;
    }
    const FT_UInt glyphIndex1 = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt glyphIndex2 = FT_Get_Char_Index(_fontRef, secondChar);
    // A character without a glyph (index 0) never kerns.
    if (glyphIndex1 == 0 || glyphIndex2 == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, glyphIndex1, glyphIndex2, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // The default mode gives a scaled, grid-fitted 26.6 value; the shift turns -128 into -2
    // pixels.
    return pixelsOf(kerning.x);
}

int FontFreeType::getFontMaxHeight() const {
    // Metrics of the size set in createFontObject, in whole pixels.
    return _fontRef != nullptr ? pixelsOf(_fontRef->size->metrics.height) : 0;
}

int FontFreeType::getFontAscender() const {
    return _fontRef != nullptr ? pixelsOf(_fontRef->size->metrics.ascender) : 0;
}

// ---- glyphs ----

const unsigned char* FontFreeType::getGlyphBitmap(char16_t code, long& outWidth, long& outHeight,
                                                  Rect& outRect, int& xAdvance) {
    // Outputs are cleared first so every early return leaves an empty glyph with no advance.
    outWidth = 0;
    outHeight = 0;
    xAdvance = 0;
    outRect.size = Size(0.0f, 0.0f);
    if (_fontRef == nullptr) {
        return nullptr;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, code);
    if (glyphIndex == 0) {
        return nullptr;
    }
    // Autohinting is never used; distance-field glyphs are loaded without any hinting.
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) {
        flags |= FT_LOAD_NO_HINTING;
    }
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) {
        return nullptr;
    }
    FT_GlyphSlot slot = _fontRef->glyph;
    // A broken font may draw a glyph far beyond its size; such a glyph is not rendered.
    const long maxSide = maxGlyphSide(_fontRef);
    auto tooLarge = [&]() {
        logMessage("FontFreeType: glyph U+%04X of \"%s\" is too large to render",
                   static_cast<unsigned>(code), _fontName.c_str());
        return nullptr;
    };
    // The outline's control box is checked before rendering, so an oversized glyph costs no
    // rasterisation; the bitmap is checked again afterwards for glyphs that had no outline.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if ((box.xMax - box.xMin) / 64 > maxSide || (box.yMax - box.yMin) / 64 > maxSide) {
            return tooLarge();
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return nullptr;
    }
    if (static_cast<long>(slot->bitmap.width) > maxSide ||
        static_cast<long>(slot->bitmap.rows) > maxSide) {
        return tooLarge();
    }

    long width = 0;
    long height = 0;
    // Copied into _glyphBitmap, whose pointer is returned and stays valid until the next glyph is
    // requested.
    if (!copyGreyBitmap(s_library, slot->bitmap, _glyphBitmap, width, height)) {
        logMessage("FontFreeType: glyph U+%04X of \"%s\" has pixels that cannot be read",
                   static_cast<unsigned>(code), _fontName.c_str());
        return nullptr;
    }
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // The bearing Y is negated, so the rect's y is the glyph's top measured downwards from the
    // baseline.
    Rect rect(static_cast<float>(pixelsOf(metrics.horiBearingX)),
              static_cast<float>(-pixelsOf(metrics.horiBearingY)),
              static_cast<float>(pixelsOf(metrics.width)),
              static_cast<float>(pixelsOf(metrics.height)));
    int advance = pixelsOf(metrics.horiAdvance);

    if (width == 0 || height == 0) {
        // A blank: no image, but it may advance (widened by the outline on both sides).
        xAdvance = advance + (_outlineSize > 0.0f ? static_cast<int>(2 * _outlineSize) : 0);
        return nullptr;
    }
    if (_outlineSize <= 0.0f) {
        outRect = rect;
        xAdvance = advance;
        outWidth = width;
        outHeight = height;
        return _glyphBitmap.data();
    }

    // The outline load reuses the glyph slot: the glyph's own pixels are kept first.
    const std::vector<unsigned char> glyphCopy = _glyphBitmap;
    long outlineWidth = 0;
    long outlineHeight = 0;
    std::vector<unsigned char> outline;
    if (!getGlyphBitmapWithOutline(code, outlineWidth, outlineHeight, outline)) {
        return nullptr;
    }
    const long blendWidth = std::max(width, outlineWidth);
    const long blendHeight = std::max(height, outlineHeight);
    // Two bytes per pixel over the larger size: byte 0 is outline coverage, byte 1 glyph coverage,
    // each image centred. A 10x12 glyph within a 14x16 outline starts at (2, 2).
    _glyphBitmap.assign(static_cast<std::size_t>(blendWidth * blendHeight * 2), 0);
    const long outlineX = (blendWidth - outlineWidth) / 2;
    const long outlineY = (blendHeight - outlineHeight) / 2;
    for (long y = 0; y < outlineHeight; ++y) {
        for (long x = 0; x < outlineWidth; ++x) {
            _glyphBitmap[static_cast<std::size_t>(((outlineY + y) * blendWidth + outlineX + x) *
                                                  2)] = outline[y * outlineWidth + x];
        }
    }
    const long glyphX = (blendWidth - width) / 2;
    const long glyphY = (blendHeight - height) / 2;
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            _glyphBitmap[static_cast<std::size_t>(((glyphY + y) * blendWidth + glyphX + x) * 2 +
                                                  1)] = glyphCopy[y * width + x];
        }
    }
    // The rect keeps the glyph's bearings but takes the blended size.
    xAdvance = advance + static_cast<int>(2 * _outlineSize);
    rect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
    outRect = rect;
    outWidth = blendWidth;
    outHeight = blendHeight;
    return _glyphBitmap.data();
}

bool FontFreeType::getGlyphBitmapWithOutline(char16_t code, long& outWidth, long& outHeight,
                                             std::vector<unsigned char>& outBitmap) {
    if (_stroker == nullptr || _fontRef == nullptr) {
        return false;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, code);
    // Loading without bitmaps gives an outline even where the face has embedded bitmaps, and only
    // an outline can be stroked.
    if (glyphIndex == 0 || FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
        _fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) {
        return false;
    }
    // Inside 0 keeps the outer border; destroy 1 lets the call replace and free the original
    // glyph, so only the stroked glyph is freed below.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    bool rendered = false;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox bbox;
        // A grid-fitted box has whole-pixel sides, so the shift by 6 is exact.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        const long width = (bbox.xMax - bbox.xMin) >> 6;
        const long rows = (bbox.yMax - bbox.yMin) >> 6;
        if (width > 0 && rows > 0 && width <= kMaxGlyphSide && rows <= kMaxGlyphSide) {
            outBitmap.assign(static_cast<std::size_t>(width * rows), 0);
            FT_Bitmap bitmap;
            FT_Bitmap_Init(&bitmap);
            bitmap.buffer = outBitmap.data();
            bitmap.width = static_cast<unsigned int>(width);
            bitmap.rows = static_cast<unsigned int>(rows);
            bitmap.pitch = static_cast<int>(width);
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            bitmap.num_grays = 256;
            // Moving the box's corner to the origin makes the outline land inside the buffer.
            FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
            // Rendered straight into outBitmap, which the FT_Bitmap points at; the pitch equals
            // the width, so rows have no padding.
            rendered = FT_Outline_Get_Bitmap(s_library, outline, &bitmap) == 0;
            outWidth = width;
            outHeight = rows;
        }
    }
    FT_Done_Glyph(glyph);
    return rendered;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY,
                                const unsigned char* bitmap, long bitmapWidth, long bitmapHeight) {
    // Plain and distance-field glyphs take 1 byte per pixel and outlined ones 2; a distance map is
    // wider and taller than its glyph by twice DistanceMapSpread.
    if (_distanceFieldEnabled) {
        const std::unique_ptr<unsigned char[]> map =
            makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (map) {
            copyIntoPage(dest, 1, posX, posY, map.get(), bitmapWidth + 2 * DistanceMapSpread,
                         bitmapHeight + 2 * DistanceMapSpread);
        }
    } else if (_outlineSize > 0.0f) {
        copyIntoPage(dest, 2, posX, posY, bitmap, bitmapWidth, bitmapHeight);
    } else {
        copyIntoPage(dest, 1, posX, posY, bitmap, bitmapWidth, bitmapHeight);
    }
}

std::unique_ptr<unsigned char[]> FontFreeType::makeDistanceMap(const unsigned char* img, long width,
                                                               long height) {
    if (img == nullptr || width <= 0 || height <= 0 || width > kMaxDistanceMapSide ||
        height > kMaxDistanceMapSide) {
        return nullptr;
    }
    // A 20x30 glyph becomes (20 + 2 × spread) by (30 + 2 × spread) pixels.
    const int spread = DistanceMapSpread;
    const int outWidth = static_cast<int>(width) + 2 * spread;
    const int outHeight = static_cast<int>(height) + 2 * spread;
    const std::size_t pixels = static_cast<std::size_t>(outWidth) * outHeight;

    // The glyph sits in the middle, with the spread free on every side.
    std::vector<double> data(pixels, 0.0);
    for (long row = 0; row < height; ++row) {
        for (long column = 0; column < width; ++column) {
            data[static_cast<std::size_t>((row + spread) * outWidth + column + spread)] =
                img[row * width + column] / 255.0;
        }
    }
    DistanceTransform transform(outWidth, outHeight);
    // Copied, because the second run refills the same buffer.
    const std::vector<double> outside = transform.run(data);
    for (double& value : data) {
        // Inverting the coverage swaps inside and outside, so the second run measures how deep
        // each covered pixel lies within the shape.
        value = 1.0 - value;
    }
    const std::vector<double>& inside = transform.run(data);

    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[pixels]);
    if (!out) {
        return nullptr;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        // The signed distance, positive inside, is scaled by 16 around 128: on the edge 128, 2
        // pixels inside 160, 8 pixels outside 0.
        const double value = std::clamp((outside[i] - inside[i]) * -16.0 + 128.0, 0.0, 255.0);
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

}  // namespace engine
