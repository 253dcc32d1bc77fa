#pragma once

#include <string>

#include "engine/core/LabelProtocol.h"
#include "engine/scene/AtlasNode.h"

namespace engine {

class Texture2D;

/// A light text node: one quad per byte of its text, cut from a grid image whose cells hold
/// the characters in code order from a start character. The Director's statistics are shown
/// with three of them.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    /// An empty label atlas (autoreleased), to be initialised with initWithString.
    static LabelAtlas* create();

    /// The atlas node on the texture with room for the text, then the text. False when the
    /// atlas node cannot be initialised.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth,
                        int itemHeight, int startCharMap);

    /// "<LabelAtlas | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;

    /// Rewrites the quads; content size = (length × item width, item height). A text the atlas
    /// cannot grow to hold is refused with a log line: the label then shows no text.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    /// Writes one quad per byte with the unpremultiplied displayed colour.
    void updateAtlasValues() override;

protected:
    LabelAtlas();

    /// The displayed colour, premultiplied when opacity modifies it, on every letter's quad.
    void updateColor() override;

    int _mapStartChar;
    std::string _string;
};

}  // namespace engine
