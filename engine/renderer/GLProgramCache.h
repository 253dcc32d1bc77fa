#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class GLProgram;

/// The engine's built-in GL programs, each built once from the engine's own sources and kept
/// under a fixed key (the GLProgram::SHADER_NAME_ and SHADER_3D_ constants).
class GLProgramCache : public Ref {
public:
    /// The cache; on first use it is created and every built-in program is built, so a GL
    /// context must be current.
    static GLProgramCache* getInstance();
    /// Releases the cache; programs still held elsewhere stay alive, and the next getInstance
    /// builds all programs again.
    static void destroyInstance();

    ~GLProgramCache() override;

    /// The program stored under key, or null.
    GLProgram* getGLProgram(const std::string& key) const;

    /// Builds every built-in program and stores it under its key (an existing key is kept).
    void loadDefaultGLPrograms();
    /// Compiles, links and sets up one built-in program of the given type (0 to 26). False when
    /// a source does not compile or the program does not link, or for an unknown type.
    bool loadDefaultGLProgram(GLProgram* program, int type);

    /// The light-count defines put in front of the lit 3D sources.
    std::string getShaderMacrosForLight() const;

protected:
    GLProgramCache() = default;

    std::unordered_map<std::string, RefPtr<GLProgram>> _programs;
};

}  // namespace engine
