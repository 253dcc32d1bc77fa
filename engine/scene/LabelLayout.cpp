// Letter placement, line breaking and line alignment of atlas-font labels.

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/scene/Font.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/Label.h"

namespace engine {

// Lays out a label's UTF-16 text as letter records in _lettersInfo, one per character index, with
// line feeds and characters the font lacks marked invalid. placeLetters positions each character
// from the atlas font's letter definitions and kernings, sets the content size and leaves in
// _limitShowCount how many indexes it reached. breakLines measures lines with those positions and
// rewrites the text with line feeds where a line would pass the maximum width, and alignLines
// shifts each line sideways. countLines gives 1 plus the line feeds before the last character:
// "ab\ncd" is 2 lines, "ab\n" 1, empty text 0.
void Label::countLines() {
    if (_utf16Text.empty()) {
        _currNumLines = 0;
        return;
    }
    // A trailing line feed opens no line.
    _currNumLines =
        1 + static_cast<int>(std::count(_utf16Text.begin(), _utf16Text.end() - 1, u'\n'));
}

// Clears the old kernings first, so any failure leaves kerningAt returning 0 for every index.
bool Label::computeKernings(const std::u16string& text) {
    _horizontalKernings.reset();
    _horizontalKerningsCount = 0;
    if (_fontAtlas == nullptr || _fontAtlas->getFont() == nullptr) {
        return false;
    }
    int count = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(text, count);
    if (!_horizontalKernings) {
        return false;
    }
    _horizontalKerningsCount = count;
    return true;
}

int Label::kerningAt(int index) const {
    // A font without kerning hands back no array: every kerning is then 0.
    if (!_horizontalKernings || index < 0 || index >= _horizontalKerningsCount) {
        return 0;
    }
    return _horizontalKernings[static_cast<std::size_t>(index)];
}

// Grows _lettersInfo to reach spriteIndex and counts the record in _limitShowCount whether or not
// its definition is valid; the result is that validity, so a missing glyph still holds its index.
bool Label::recordLetter(const Vec2& point, const FontLetterDefinition& letterDefinition,
                         int spriteIndex) {
    if (static_cast<std::size_t>(spriteIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<std::size_t>(spriteIndex) + 1);
    }
    LetterRecord& letter = _lettersInfo[static_cast<std::size_t>(spriteIndex)];
    letter.def = letterDefinition;
    letter.position = point;
    letter.contentSize = Size(letterDefinition.width, letterDefinition.height);
    ++_limitShowCount;
    return letterDefinition.validDefinition;
}

// Marks a line feed's slot invalid and counts it, keeping record indexes equal to character
// indexes; the slot's old position and size stay.
bool Label::recordPlaceholder(int spriteIndex) {
    if (static_cast<std::size_t>(spriteIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<std::size_t>(spriteIndex) + 1);
    }
    _lettersInfo[static_cast<std::size_t>(spriteIndex)].def.validDefinition = false;
    ++_limitShowCount;
    return false;
}

// Works in pixels from the top line down, one _commonLineHeight per line feed, dividing by the
// content scale factor when storing; false for empty text or no atlas.
bool Label::placeLetters() {
    _limitShowCount = 0;
    const int length = static_cast<int>(_utf16Text.length());
    if (length <= 0 || _fontAtlas == nullptr) {
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = _commonLineHeight;

    float totalHeight = lineHeight * _currNumLines;
    float nextFontPositionY = totalHeight;
    if (_labelHeight > 0.0f) {
        const float labelHeightPixel = _labelHeight * scale;
        // Only whole lines that fit count: line height 20, 5 lines and a 70-pixel label give 3
        // lines and totalHeight 60, and then TOP starts at 70, CENTER at 65 and BOTTOM at 60.
        if (totalHeight > labelHeightPixel) {
            const int numLines =
                lineHeight > 0.0f ? saturatingTruncate(labelHeightPixel / lineHeight) : 0;
            totalHeight = lineHeight * numLines;
        }
        switch (_vAlignment) {
            case TextVAlignment::TOP:
                nextFontPositionY = labelHeightPixel;
                break;
            case TextVAlignment::CENTER:
                nextFontPositionY = (labelHeightPixel + totalHeight) / 2.0f;
                break;
            case TextVAlignment::BOTTOM:
                nextFontPositionY = totalHeight;
                break;
            default:
                nextFontPositionY = lineHeight * _currNumLines;
                break;
        }
    }

    const bool clip = _currentLabelType == LabelFontKind::TTF && _clipEnabled;
    float nextFontPositionX = 0.0f;
    float longestLine = 0.0f;
    int lineIndex = 0;
    bool lineStart = true;
    int clipTop = 0;
    int clipBottom = 0;

    FontLetterDefinition letterDef;
    int letterXOffset = 0;
    int letterYOffset = 0;
    int letterAdvance = 0;
    // Each index gets one record, placeholder or letter, until the break below, so _limitShowCount
    // ends as the count of characters reached.
    for (int i = 0; i < length; ++i) {
        const char16_t c = _utf16Text[static_cast<std::size_t>(i)];
        if (_fontAtlas->getLetterDefinitionForChar(c, letterDef)) {
            letterXOffset = saturatingTruncate(letterDef.offsetX);
            letterYOffset = saturatingTruncate(letterDef.offsetY);
            letterAdvance = letterDef.xAdvance;
        } else {
            letterXOffset = -1;
            letterYOffset = -1;
            letterAdvance = -1;
        }

        if (c == u'\n') {
            nextFontPositionX = 0.0f;
            nextFontPositionY -= lineHeight;
            recordPlaceholder(i);
            // The lines below no longer fit.
            if (nextFontPositionY < lineHeight) {
                // With the top at 70 and lines of 20, the third line feed leaves 10 and stops the
                // loop.
                break;
            }
            ++lineIndex;
            lineStart = true;
            continue;
        }

        // clipTop is the smallest y offset among the first line's glyphs with height; clipBottom
        // restarts at each line's first such glyph, so after the loop it holds the last line's
        // smallest clipBottom.
        if (clip && letterDef.height > 0.0f) {
            if (lineStart) {
                lineStart = false;
                if (lineIndex == 0) {
                    clipTop = letterYOffset;
                }
                clipBottom = letterDef.clipBottom;
            } else {
                clipBottom = std::min(clipBottom, letterDef.clipBottom);
            }
            if (lineIndex == 0) {
                clipTop = std::min(clipTop, letterYOffset);
            }
        }

        const int kerning = kerningAt(i);
        const Vec2 position((nextFontPositionX + letterXOffset + kerning) / scale,
                            (nextFontPositionY - letterYOffset) / scale);
        if (!recordLetter(position, letterDef, i)) {
            logMessage("WARNING: can't find letter definition in font file for letter: %c",
                       static_cast<char>(c));
            // The pen stays put, so the next glyph takes this one's place.
            continue;
        }
        // Kerning 0, advance 10 and _additionalKerning 2 from x 0 make the line reach 10 and put
        // the next glyph at 12.
        const float right = nextFontPositionX + static_cast<float>(kerning + letterAdvance);
        longestLine = std::max(longestLine, right);
        nextFontPositionX = right + _additionalKerning;
    }

    // The last glyph's image may reach beyond its advance.
    const float lastGlyphWidth = letterDef.width * scale;
    float contentWidth = longestLine;
    // letterDef is the last character's: at scale 1, a longest line of 50, advance 10 and a glyph
    // 14 wide give a width of 54.
    if (static_cast<float>(letterAdvance) < lastGlyphWidth) {
        contentWidth = longestLine - letterAdvance + lastGlyphWidth;
    }
    float contentHeight = totalHeight;
    if (_labelHeight > 0.0f) {
        contentHeight = _labelHeight * scale;
    }
    // Clipping trims clipTop + clipBottom, truncated in points, from the height and lowers every
    // record by clipBottom.
    if (clip) {
        const int clipTotal = saturatingTruncate((clipTop + clipBottom) / scale);
        contentHeight -= clipTotal * scale;
        for (int i = 0; i < _limitShowCount; ++i) {
            _lettersInfo[static_cast<std::size_t>(i)].position.y -= clipBottom / scale;
        }
    }
    setContentSize(Size(contentWidth / scale, contentHeight / scale));
    return true;
}

// Uses the x positions placeLetters recorded, times getScaleX, for the first _limitShowCount
// characters only; the rebuilt text leaves out characters past that count and those without a
// valid record, except line feeds.
bool Label::breakLines() {
    const int limit = std::min(_limitShowCount, static_cast<int>(_utf16Text.length()));
    const float scaleX = getScaleX();
    const float lineWidth = _maxLineWidth;
    const std::u16string text = _utf16Text;

    std::vector<char16_t> result;
    result.reserve(static_cast<std::size_t>(limit));
    std::vector<char16_t> word;
    word.reserve(25);
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    bool isStartOfWord = false;
    bool isStartOfLine = false;
    int skip = 0;

    const auto appendWord = [&result, &word]() {
        result.insert(result.end(), word.begin(), word.end());
        word.clear();
    };

    for (int j = 0; j + skip < limit; ++j) {
        // Letters without an image (line feeds, characters the font lacks) are skipped; a line
        // feed ends the line.
        int skipped = 0;
        while (j + skip + skipped < limit &&
               !_lettersInfo[static_cast<std::size_t>(j + skip + skipped)].def.validDefinition) {
            ++skipped;
            // A line feed in the text flushes the word with its own line feed and restarts word
            // and line measuring.
            if (text[static_cast<std::size_t>(j + skip + skipped - 1)] == u'\n') {
                trimUTF16Vector(word);
                word.push_back(u'\n');
                appendWord();
                startOfWord = -1.0f;
                startOfLine = -1.0f;
                isStartOfWord = false;
                isStartOfLine = false;
            }
        }
        skip += skipped;
        const int t = j + skip;
        if (t >= limit) {
            break;
        }

        const char16_t c = text[static_cast<std::size_t>(t)];
        const LetterRecord& letter = _lettersInfo[static_cast<std::size_t>(t)];
        if (!isStartOfWord) {
            startOfWord = letter.position.x * scaleX;
        }
        startOfLine = isStartOfLine ? startOfLine : startOfWord;

        // A space, or a non-CJK character after a CJK one, ends the word: a space goes in with it,
        // any other character starts the next. The line start is kept.
        if (isUnicodeSpace(c) || (!isCJKUnicode(c) && !word.empty() && isCJKUnicode(word.back()))) {
            if (isUnicodeSpace(c)) {
                word.push_back(c);
            }
            appendWord();
            if (!isUnicodeSpace(c)) {
                word.push_back(c);
            }
            startOfWord = -1.0f;
            isStartOfWord = false;
            isStartOfLine = true;
            continue;
        }

        const float right = (letter.position.x + letter.contentSize.width) * scaleX;
        // Start 0, a glyph at 90 that is 12 wide and scale 1 reach 102, past a line width of 100.
        if (right - startOfLine <= lineWidth) {
            word.push_back(c);
            isStartOfWord = true;
            isStartOfLine = true;
            continue;
        }

        if (!_lineBreakWithoutSpaces && !isCJKUnicode(c)) {
            // The word moves to the next line as a whole.
            word.push_back(c);
            // Output made only of spaces is cleared; otherwise a line feed goes before the carried
            // word, and the next glyph measures the new line from this word's start.
            if (getIndexOfLastNotChar16(result, u' ') != -1) {
                trimUTF16Vector(result);
            } else {
                result.clear();
            }
            if (!result.empty()) {
                result.push_back(u'\n');
            }
            startOfLine = -1.0f;
            isStartOfLine = false;
            isStartOfWord = true;
            continue;
        }

        // CJK characters, or any with breaking without spaces on, break at the glyph: the word is
        // trimmed and closed with a line feed, and --j has the loop take the same glyph again as
        // the new line's first.
        trimUTF16Vector(word);
        if (word.empty()) {
            // A single glyph wider than the line still takes a line of its own.
            word.push_back(c);
        } else {
            --j;
        }
        word.push_back(u'\n');
        appendWord();
        startOfWord = -1.0f;
        startOfLine = -1.0f;
        isStartOfWord = false;
        isStartOfLine = false;
    }
    appendWord();

    // Characters dropped or added mean the text no longer matches _lettersInfo index for index;
    // lines and kernings are worked out again for it.
    _utf16Text.assign(result.begin(), result.end());
    countLines();
    computeKernings(_utf16Text);
    return true;
}

// Widens the content to _labelWidth if larger, then moves each line's records by the gap between
// that width and the line's right edge, the last letter's x plus width.
bool Label::alignLines() {
    const int limit = _limitShowCount;
    if (_labelWidth > _contentSize.width) {
        setContentSize(Size(_labelWidth, _contentSize.height));
    }
    const float contentWidth = _contentSize.width;
    const std::u16string text = _utf16Text;
    std::vector<char16_t> line;
    int lineNumber = 0;
    int lettersDone = 0;

    // ctr goes one past the limit so the end, read as 0 past the text, closes the last line.
    for (int ctr = 0; ctr <= limit; ++ctr) {
        const char16_t c = static_cast<std::size_t>(ctr) < text.size()
                               ? text[static_cast<std::size_t>(ctr)]
                               : char16_t(0);
        if (c != u'\n' && c != 0) {
            line.push_back(c);
            continue;
        }
        if (line.empty()) {
            ++lineNumber;
            continue;
        }
        const auto lineLength = static_cast<int>(line.size());
        // Earlier line feeds have records too, hence lineNumber: in "ab\ncd", "ab" ends at record
        // 0 + 2 - 1 + 0 = 1 and "cd" at 2 + 2 - 1 + 1 = 4.
        const int index = lettersDone + lineLength - 1 + lineNumber;
        // Records past the letter count are left from an earlier layout.
        if (index < 0 || index >= limit ||
            !_lettersInfo[static_cast<std::size_t>(index)].def.validDefinition) {
            continue;
        }
        const LetterRecord& last = _lettersInfo[static_cast<std::size_t>(index)];
        const float lineWidth = last.position.x + last.contentSize.width;
        float shift = 0.0f;
        // CENTER moves by half the spare width, RIGHT by all of it; other alignments leave the
        // line.
        switch (_hAlignment) {
            case TextHAlignment::CENTER:
                shift = contentWidth / 2.0f - lineWidth / 2.0f;
                break;
            case TextHAlignment::RIGHT:
                shift = contentWidth - lineWidth;
                break;
            default:
                break;
        }
        if (shift != 0.0f) {
            for (int k = 0; k < lineLength; ++k) {
                const int letterIndex = lettersDone + lineNumber + k;
                if (letterIndex < limit) {
                    _lettersInfo[static_cast<std::size_t>(letterIndex)].position.x += shift;
                }
            }
        }
        ++lineNumber;
        lettersDone += lineLength;
        line.clear();
    }
    return true;
}

}  // namespace engine
