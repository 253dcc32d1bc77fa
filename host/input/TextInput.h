/*
 * Declares the interface that the platform's text system drives on a view taking keyboard input,
 * together with the position and range types passed through it. TextPosition holds no data and
 * TextRange reports itself empty, so every range an implementer can answer with has no extent. The
 * enums carry explicit numeric values, so code that stores or compares them as integers sees fixed
 * numbers.
 */
#pragma once

#include <memory>
#include <string>

#include "host/Geometry.h"

namespace host {

/// A position in a text input's document; the views here keep no document, so none exist.
class TextPosition {};

/// A range of a text input's document; an empty range is the only kind made here.
class TextRange {
public:
    // Always returns true, because no member records a start or an end, so a range can never cover
    // any text.
    bool isEmpty() const { return true; }
};

// Storage directions are 0 and 1 and layout directions run from 2 to 5, so the two sets of values
// never overlap.
enum class TextStorageDirection { Forward = 0, Backward = 1 };
enum class TextLayoutDirection { Right = 2, Left = 3, Up = 4, Down = 5 };
// Natural is -1, which lies outside the 0 and 1 of the two explicit directions.
enum class WritingDirection { Natural = -1, LeftToRight = 0, RightToLeft = 1 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

/// What the platform's text system asks of a view that takes keyboard input.
class TextInput {
public:
    virtual ~TextInput() = default;

    virtual bool hasText() = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;

    virtual TextAutocapitalizationType autocapitalizationType() = 0;

    virtual std::string textInRange(const TextRange* range) = 0;
    virtual void replaceRange(const TextRange* range, const std::string& text) = 0;
    // This is the only query that returns an owning pointer, so the caller frees the range when
    // the unique_ptr goes; the other range and position results are plain const pointers.
    virtual std::unique_ptr<TextRange> selectedTextRange() = 0;
    virtual void setSelectedTextRange(const TextRange* range) = 0;
    virtual const TextRange* markedTextRange() = 0;
    virtual void setMarkedTextRange(const TextRange* range) = 0;
    // The marked-text style is passed as an untyped pointer, and nothing here reads what it points
    // to.
    virtual const void* markedTextStyle() = 0;
    virtual void setMarkedTextStyle(const void* style) = 0;
    /// selectedLocation and selectedLength: the selection within the marked text.
    virtual void setMarkedText(const std::string* markedText, int selectedLocation,
                               int selectedLength) = 0;
    virtual void unmarkText() = 0;

    virtual const TextRange* textRangeFromPosition(const TextPosition* from,
                                                   const TextPosition* to) = 0;
    virtual const TextPosition* positionFromPosition(const TextPosition* position, int offset) = 0;
    // This overload of the one above also takes a layout direction for the offset.
    virtual const TextPosition* positionFromPosition(const TextPosition* position,
                                                     TextLayoutDirection direction, int offset) = 0;
    virtual int comparePosition(const TextPosition* position, const TextPosition* other) = 0;
    virtual int offsetFromPosition(const TextPosition* from, const TextPosition* to) = 0;
    virtual const TextPosition* positionWithinRange(const TextRange* range,
                                                    TextLayoutDirection direction) = 0;
    virtual const TextRange* characterRangeByExtendingPosition(const TextPosition* position,
                                                               TextLayoutDirection direction) = 0;
    virtual WritingDirection baseWritingDirectionForPosition(const TextPosition* position,
                                                             TextStorageDirection direction) = 0;
    virtual void setBaseWritingDirection(WritingDirection direction, const TextRange* range) = 0;

    virtual Rect firstRectForRange(const TextRange* range) = 0;
    virtual Rect caretRectForPosition(const TextPosition* position) = 0;
    virtual const TextPosition* closestPositionToPoint(const Point& point) = 0;
    virtual const TextPosition* closestPositionToPoint(const Point& point,
                                                       const TextRange* range) = 0;
    virtual const TextRange* characterRangeAtPoint(const Point& point) = 0;
    virtual const void* selectionRectsForRange(const TextRange* range) = 0;
};

}  // namespace host
