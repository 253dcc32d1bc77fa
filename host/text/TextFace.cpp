/*
 * Opens font faces with one FreeType library for the whole process. fromFile reads a regular file
 * whole, and fromBytes turns bytes into a face. fromBytes refuses, with a log line, empty data,
 * data FreeType cannot open, faces that are not scalable or have no units per em, and faces
 * without a Unicode map. A TextFace holds the bytes alongside the face, since a memory face reads
 * from them. It takes the family, style and PostScript names at construction for hasName, and
 * closes the face when destroyed.
 */
#include "host/text/TextFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

/// The process's FreeType library, made on first use and kept until the process ends.
FT_Library freeTypeLibrary() {
    // A static local runs this once; a failed start is kept as null, so every later call answers
    // null without retrying.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            platformLog("FreeType cannot be started");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

}  // namespace

TextFace::TextFace(std::vector<unsigned char> bytes, FT_FaceRec_* face)
    : _bytes(std::move(bytes)), _face(face) {
    // Missing names become empty strings.
    _familyName = face->family_name ? face->family_name : "";
    _styleName = face->style_name ? face->style_name : "";
    const char* postScriptName = FT_Get_Postscript_Name(face);
    _postScriptName = postScriptName ? postScriptName : "";
}

TextFace::~TextFace() {
    FT_Done_Face(_face);
}

std::shared_ptr<TextFace> TextFace::fromBytes(std::vector<unsigned char> bytes,
                                              const std::string& source) {
    FT_Library library = freeTypeLibrary();
    if (!library) {
        return nullptr;
    }
    if (bytes.empty()) {
        platformLog("font %s is empty", source.c_str());
        return nullptr;
    }
    FT_Face face = nullptr;
    // Face index 0, so in a ".ttc" collection only its first face is opened.
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
        0) {
        platformLog("font %s cannot be opened", source.c_str());
        return nullptr;
    }
    // Text is sized freely and measured in font units, which only outline faces have.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        platformLog("font %s is not scalable", source.c_str());
        FT_Done_Face(face);
        return nullptr;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        platformLog("font %s has no Unicode character map", source.c_str());
        FT_Done_Face(face);
        return nullptr;
    }
    // The vector's heap block stays where it is when the vector is moved into the face.
    return std::shared_ptr<TextFace>(new TextFace(std::move(bytes), face));
}

std::shared_ptr<TextFace> TextFace::fromFile(const std::string& path) {
    std::error_code error;
    std::ifstream file;
    // A folder, a missing path or any other non-regular file leaves the stream closed and is
    // reported as unreadable.
    if (std::filesystem::is_regular_file(path, error)) {
        file.open(path, std::ios::binary);
    }
    if (!file.is_open()) {
        platformLog("font %s cannot be read", path.c_str());
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // Reaching the end of the file sets only eof and fail; bad marks a read that failed partway.
    if (file.bad()) {
        platformLog("font %s cannot be read", path.c_str());
        return nullptr;
    }
    return fromBytes(std::move(bytes), path);
}

bool TextFace::hasName(const std::string& name) const {
    if (name.empty()) {
        return false;
    }
    // With family "Title Sans" and style "Bold", both "Title Sans" and "Title Sans Bold" match;
    // the empty name never does.
    return name == _familyName || name == _familyName + " " + _styleName ||
           (!_postScriptName.empty() && name == _postScriptName);
}

}  // namespace host
