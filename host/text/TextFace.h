#pragma once

#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace host {

/// A scalable font face opened from bytes held in memory (one FreeType face), with its names.
/// Faces are shared by the fonts made from them; they are used on the main thread only.
class TextFace {
public:
    /// The face at index 0 of the bytes; null (with a log line naming source) when FreeType
    /// cannot open them, or the face is not scalable or has no Unicode character map.
    static std::shared_ptr<TextFace> fromBytes(std::vector<unsigned char> bytes,
                                               const std::string& source);
    /// fromBytes over a file's contents; null (with a log line) when it cannot be read.
    static std::shared_ptr<TextFace> fromFile(const std::string& path);
    ~TextFace();

    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    const std::string& getFamilyName() const { return _familyName; }
    const std::string& getStyleName() const { return _styleName; }
    /// The PostScript name, or empty when the face has none.
    const std::string& getPostScriptName() const { return _postScriptName; }
    /// Whether name is one of the face's names: the family, the family and style ("DejaVu Sans
    /// Bold"), or the PostScript name ("DejaVuSans-Bold").
    bool hasName(const std::string& name) const;

    FT_FaceRec_* getFTFace() const { return _face; }

private:
    TextFace(std::vector<unsigned char> bytes, FT_FaceRec_* face);

    // FreeType reads the bytes for as long as the face is open.
    std::vector<unsigned char> _bytes;
    FT_FaceRec_* _face;
    std::string _familyName;
    std::string _styleName;
    std::string _postScriptName;
};

}  // namespace host
