/*
 * Handles the engine's device calls. Accelerometer settings pass straight to the shared
 * accelerometer dispatcher. Text is measured and rasterised with the host's layout and drawing
 * services. renderTextToBitmap resolves a font from the definition's name, falling back to the
 * system font, measures the text with measureText, and sizes and pads an RGBA bitmap. It then
 * draws an optional stroke and the fill before handing the bytes to a ByteBuffer.
 */
#include "engine/platform/ios/Device.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/ios/CCAccelerometerDispatcher.h"
#include "host/text/FontEngine.h"
#include "host/text/TextContext.h"
#include "host/text/TextLayout.h"

namespace engine {

namespace {

/// The measure of a side that has no bound.
constexpr double kUnbounded = 2147483648.0;
/// Bitmap sides beyond 16 bits do not fit the sizes handed back.
constexpr std::size_t kMaxBitmapSide = 65535;

/// A dimension as a whole number of pixels, fractions dropped; a negative or not-a-number one is
/// 0, and one beyond any bitmap stays beyond it.
std::size_t toPixels(float dimension) {
    // NaN fails every comparison, so the negated test sends it to 0 along with negatives and zero.
    // The cap keeps the cast in range while leaving huge values above kMaxBitmapSide, so the
    // caller still rejects them. A dimension of 12.7 gives 12.
    if (!(dimension > 0.0f)) {
        return 0;
    }
    if (dimension > static_cast<float>(kMaxBitmapSide) * 2.0f) {
        return kMaxBitmapSide * 2;
    }
    return static_cast<std::size_t>(dimension);
}

/// The font's name as the platform knows fonts: "fonts/Name.ttf" names the font "Name".
std::string fontNameOf(const std::string& fontName) {
    std::string name = fontName;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.find_last_of('.');
    // A dot at index 0 is kept, so ".ttf" stays whole instead of becoming empty, and "a/b.c.ttf"
    // gives "b.c".
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

host::TextColor colorOf(const Color3B& color, uint8_t alpha) {
    // Each 0–255 channel becomes a fraction of 1, so 255 maps to 1.0 and 128 to about 0.502.
    return host::TextColor{color.r / 255.0, color.g / 255.0, color.b / 255.0, alpha / 255.0};
}

}  // namespace

void Device::setAccelerometerEnabled(bool isEnabled) {
    CCAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    CCAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

Size Device::measureText(const char* text, const host::TextFont& font, const Size& constraint) {
    if (!text) {
        return Size(0.0f, 0.0f);
    }
    // Lines are wrapped inside the width only; the height never cuts text short.
    const double width = constraint.width > 0.0f ? constraint.width : kUnbounded;
    // Both sides are rounded up, so a layout of 10.2 by 14.6 reports 11 by 15 and is never smaller
    // than the drawn text.
    const host::Size size = host::TextLayout::make(text, font, width).getSize();
    return Size(static_cast<float>(std::ceil(size.width)),
                static_cast<float>(std::ceil(size.height)));
}

ByteBuffer Device::renderTextToBitmap(const char* text, const FontDefinition& textDefinition,
                                      TextAlign align, int& width, int& height,
                                      bool& hasPremultipliedAlpha) {
    if (!text) {
        logMessage("Device: no text to render");
        return ByteBuffer();
    }
    const std::size_t constraintWidth = toPixels(textDefinition.dimensions.width);
    const std::size_t constraintHeight = toPixels(textDefinition.dimensions.height);
    const float strokeSize = textDefinition.strokeSize;
    const bool stroke =
        textDefinition.strokeEnabled && std::isfinite(strokeSize) && strokeSize > 0.0f;
    // The padding is the stroke width rounded up and applies on each side, so a stroke of 1.5 adds
    // 2 pixels all round. A disabled, zero, negative or non-finite stroke adds none.
    const std::size_t padding = stroke ? toPixels(std::ceil(strokeSize)) : 0;

    const std::string fontName = fontNameOf(textDefinition.fontName);
    host::FontEngine& fonts = host::FontEngine::shared();
    std::optional<host::TextFont> font = fonts.fontWithName(fontName, textDefinition.fontSize);
    if (!font) {
        font = fonts.systemFontOfSize(textDefinition.fontSize);
    }
    if (!font) {
        logMessage("Device: no font \"%s\" nor system font at size %d",
                   textDefinition.fontName.c_str(), textDefinition.fontSize);
        return ByteBuffer();
    }

    const Size measured = measureText(
        text, *font,
        Size(static_cast<float>(constraintWidth), static_cast<float>(constraintHeight)));
    const std::size_t textWidth = toPixels(measured.width);
    const std::size_t textHeight = toPixels(measured.height);

    // The low nibble picks the horizontal alignment and the next nibble the vertical one, so
    // TOP_RIGHT (0x12) gives horizontal 2 and vertical 1.
    const int horizontal = static_cast<int>(align) & 0x0F;
    const int vertical = (static_cast<int>(align) >> 4) & 0x0F;
    std::size_t startY = 0;
    // Vertical placement applies only when the dimensions leave spare height. With a height of 100
    // and text of 40, top (1) gives 0 and centre (3) gives 30. Any other value, bottom included,
    // gives 60.
    if (constraintHeight > textHeight) {
        if (vertical == 1) {
            startY = 0;
        } else if (vertical == 3) {
            startY = (constraintHeight - textHeight) / 2;
        } else {
            startY = constraintHeight - textHeight;
        }
    }

    // With no dimensions, text of 50 by 20 and a padding of 2, the bitmap is 54 by 24.
    std::size_t bitmapWidth = constraintWidth > textWidth ? constraintWidth : textWidth;
    std::size_t bitmapHeight = constraintHeight > textHeight ? constraintHeight : textHeight;
    bitmapWidth += 2 * padding;
    bitmapHeight += 2 * padding;
    if (bitmapWidth == 0 || bitmapHeight == 0) {
        logMessage("Device: the text makes a bitmap of no pixels (%zux%zu)", bitmapWidth,
                   bitmapHeight);
        return ByteBuffer();
    }
    // This is checked after padding, so text that fits is still refused when its stroke pushes a
    // side past 65535.
    if (bitmapWidth > kMaxBitmapSide || bitmapHeight > kMaxBitmapSide) {
        logMessage("Device: text bitmap of %zux%zu pixels is too large", bitmapWidth, bitmapHeight);
        return ByteBuffer();
    }
    // Both sides are at most 16 bits, so the byte count cannot overflow.
    const std::size_t byteCount = bitmapWidth * bitmapHeight * 4;
    // calloc zeroes the bytes, so pixels the text does not cover stay fully transparent.
    auto* bytes = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (!bytes) {
        logMessage("Device: no memory for a text bitmap of %zux%zu pixels", bitmapWidth,
                   bitmapHeight);
        return ByteBuffer();
    }
    std::unique_ptr<host::TextContext> context = host::TextContext::create(
        bytes, static_cast<int>(bitmapWidth), static_cast<int>(bitmapHeight), bitmapWidth * 4);
    // No buffer owns the bytes yet, so this path frees them itself.
    if (!context) {
        std::free(bytes);
        return ByteBuffer();
    }

    // Horizontal 2 is right and 3 is centre, and 1 or any other value falls back to left.
    const host::TextAlignment alignment = horizontal == 2   ? host::TextAlignment::Right
                                          : horizontal == 3 ? host::TextAlignment::Center
                                                            : host::TextAlignment::Left;
    // Lines run down from the padding at the top; across, the text box spans the whole bitmap.
    const host::Rect textRect{
        host::Point{0.0, static_cast<double>(padding + startY)},
        host::Size{static_cast<double>(bitmapWidth), static_cast<double>(bitmapHeight)}};
    // The stroke goes down first, so the fill lies over its inner half.
    if (stroke) {
        context->setTextDrawingMode(host::TextDrawingMode::Stroke);
        context->setStrokeColor(colorOf(textDefinition.strokeColor, textDefinition.strokeAlpha));
        context->setLineWidth(strokeSize);
        context->drawText(text, *font, textRect, alignment);
    }
    context->setTextDrawingMode(host::TextDrawingMode::Fill);
    context->setFillColor(colorOf(textDefinition.fontFillColor, textDefinition.fontAlpha));
    context->drawText(text, *font, textRect, alignment);
    // The drawing context is destroyed before the bytes pass to the buffer, and the buffer then
    // holds them in place of a free here.
    context.reset();

    ByteBuffer buffer;
    buffer.takeBytes(bytes, static_cast<ssize_t>(byteCount));
    width = static_cast<int>(bitmapWidth);
    height = static_cast<int>(bitmapHeight);
    hasPremultipliedAlpha = true;
    return buffer;
}

}  // namespace engine
