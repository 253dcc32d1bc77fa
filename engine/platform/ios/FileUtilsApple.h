#pragma once

#include "engine/io/FileUtils.h"
#include "host/storage/Bundle.h"

namespace engine {

/// The file utilities over the platform: relative paths are looked up in the application
/// bundle, absolute ones through the file manager, and property lists are read and written by
/// the platform.
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* data, ssize_t length) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string joinDirectoryAndFile(const std::string& directory,
                                     const std::string& filename) const override;

private:
    /// The main bundle, taken when the instance is built.
    host::Bundle _bundle;
};

}  // namespace engine
