#pragma once

#include "engine/core/RefMap.h"

namespace engine {

class GLProgram;
class GLProgramState;

/// Keeps exactly one program state per program, so that every node using a program shares its
/// state and uniform values.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    /// Releases every state and deletes the cache; states still held elsewhere stay alive.
    static void destroyInstance();

    /// The state of the program, made and stored on the first request; null when it cannot be
    /// made.
    GLProgramState* getGLProgramState(GLProgram* program);
    /// Releases every stored state.
    void removeAllGLProgramState();

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache() = default;

    RefMap<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace engine
