#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/text/TextFace.h"
#include "host/text/TextFont.h"

namespace host {

/// Finds the fonts that text is drawn with: the application's own, in the main bundle's "Fonts"
/// folder, and the system face. Faces are opened once and kept. Main thread only.
class FontEngine {
public:
    static constexpr const char* kDefaultSystemFontPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static FontEngine& shared();

    /// The file of the system face; setting the empty string restores the default.
    const std::string& getSystemFontPath() const { return _systemFontPath; }
    void setSystemFontPath(const std::string& path);

    /// The font of the bundle's "Fonts" folder (".ttf", ".otf" or ".ttc" files) whose file
    /// name, with or without its extension, or one of whose face names (TextFace::hasName) is
    /// name; files are tried in name order. Nothing when none is, or it cannot be opened.
    std::optional<TextFont> fontWithName(const std::string& name, double pointSize);
    /// The system face at pointSize; nothing when its file is missing or cannot be opened.
    std::optional<TextFont> systemFontOfSize(double pointSize);

private:
    FontEngine();

    /// The face of the file, opened on first use; null when it cannot be, which is also kept,
    /// so a bad file is reported once.
    std::shared_ptr<TextFace> faceAtPath(const std::string& path);

    std::string _systemFontPath;
    std::map<std::string, std::shared_ptr<TextFace>> _faces;
};

}  // namespace host
