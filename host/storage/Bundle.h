#pragma once

#include <string>

namespace host {

/// The read-only folder of resources the program ships with. Its root is the program's
/// resources folder, unless the environment variable ENGINE_RESOURCES or setResourceRoot names
/// another one.
class Bundle {
public:
    /// A bundle over the current resource root.
    static Bundle mainBundle();
    /// Replaces the root that later calls of mainBundle take; the empty string restores the
    /// default.
    static void setResourceRoot(const std::string& root);
    static std::string resourceRoot();

    explicit Bundle(std::string root);

    /// The absolute root folder, without a trailing "/".
    const std::string& getRoot() const { return _root; }

    /// The absolute path of the entry named file inside the relative folder directory (empty for
    /// the root) when something exists there; else the empty string, also for an empty name.
    std::string pathForResource(const std::string& file, const std::string& directory) const;

private:
    std::string _root;
};

}  // namespace host
