/*
 * Finds the application's fonts by listing the font files of the main bundle's "Fonts" folder and
 * opening them through a cache of faces keyed by path, and serves the system face from a path that
 * can be changed. fontWithName first matches file names, so a face is opened only for a matching
 * file. Only when no file name matches does it open each file in name order and compare face
 * names. Every face it opens, and every failed open, stays in _faces for later calls.
 */
#include "host/text/FontEngine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "host/storage/Bundle.h"

namespace host {

namespace {

bool isFontFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Lower-casing makes the test ignore case, so "Title.TTF" counts; a file without an extension
    // gives "" and is not a font file.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

/// The font files of the folder, in name order.
std::vector<std::filesystem::path> fontFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // Any listing error ends the loop and keeps the files found so far; a missing folder gives an
    // empty list.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (isFontFile(it->path()) && it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting fixes which file wins when several match.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

FontEngine& FontEngine::shared() {
    static FontEngine instance;
    return instance;
}

FontEngine::FontEngine() : _systemFontPath(kDefaultSystemFontPath) {}

void FontEngine::setSystemFontPath(const std::string& path) {
    _systemFontPath = path.empty() ? kDefaultSystemFontPath : path;
}

std::shared_ptr<TextFace> FontEngine::faceAtPath(const std::string& path) {
    auto found = _faces.find(path);
    if (found != _faces.end()) {
        return found->second;
    }
    std::shared_ptr<TextFace> face = TextFace::fromFile(path);
    // A null face is stored too, so a file that cannot be opened is not read again.
    _faces.emplace(path, face);
    return face;
}

std::optional<TextFont> FontEngine::fontWithName(const std::string& name, double pointSize) {
    if (name.empty()) {
        return std::nullopt;
    }
    const std::vector<std::filesystem::path> files =
        fontFiles(std::filesystem::path(Bundle::mainBundle().getRoot()) / "Fonts");
    for (const auto& file : files) {
        if (file.filename() == name || file.stem() == name) {
            if (auto face = faceAtPath(file.string())) {
                return TextFont::make(face, pointSize);
            }
        }
    }
    // This pass opens every file up to the first match, so each one is cached from then on.
    for (const auto& file : files) {
        auto face = faceAtPath(file.string());
        if (face && face->hasName(name)) {
            return TextFont::make(face, pointSize);
        }
    }
    return std::nullopt;
}

std::optional<TextFont> FontEngine::systemFontOfSize(double pointSize) {
    return TextFont::make(faceAtPath(_systemFontPath), pointSize);
}

}  // namespace host
