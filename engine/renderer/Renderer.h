#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Size.h"
#include "engine/math/Types.h"
#include "engine/renderer/RenderQueue.h"

namespace engine {

class GroupCommandManager;
class QuadCommand;
class RenderCommand;
class TrianglesCommand;

/// Turns the commands queued during a scene-graph visit into GL draw calls: sorts every render
/// queue by global Z, draws consecutive quad (and triangle) commands of one material with one
/// glDrawElements over vertices moved to world space on the CPU, runs custom, batch and group
/// commands in place, and counts draw calls and vertices for the statistics display.
///
/// The batch arrays (about 3.5 MB) live inside the object, so queuing and filling never
/// allocate: create renderers on the heap only.
class Renderer {
public:
    /// Vertices of each batch array; 16384 quads.
    static constexpr int VBO_SIZE = 65536;
    /// Indices of each batch array: six for every four vertices.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Builds the quad index pattern and the GL buffers; draws nothing before. Called once, with
    /// the GL context current.
    void initGLView();

    /// Queues the command into the render queue on top of the group stack, and holds its owner
    /// until the end of the next render or clean, so that the command lives until it is drawn.
    void addCommand(RenderCommand* command);
    /// Commands queued from now on go to the render queue renderQueueID, until popGroup.
    void pushGroup(int renderQueueID);
    void popGroup();
    /// The render queue that commands queued now go to.
    int getCurrentRenderQueueID() const { return _commandGroupStack.back(); }
    /// Appends an empty render queue and answers its id.
    int createRenderQueue();

    /// Sorts and draws everything queued (once the GL view is set up), then empties the queues.
    void render();
    /// Empties every queue and batch, and lets go of what was kept until then.
    void clean();
    /// Keeps objects until what is queued now has been drawn or dropped, to the end of the next
    /// render or clean; lets go of them at once when nothing is queued. The owners of the queued
    /// commands are held anyway; so are the nodes that leave the scene while it is visited, so
    /// that nothing the frame's visit let go of goes before the render that follows it.
    void keepUntilRendered(Vector<Ref*> objects);
    /// The same for one object.
    void keepUntilRendered(Ref* object);
    /// Clears the colour and depth buffers, with the context's current clear colour.
    void clear();
    /// For a texture that goes while commands are queued, which may draw with it by its GL name:
    /// the name is deleted at the end of the next render or clean. False, with nothing done,
    /// when nothing is queued.
    bool deleteTextureWhenRendered(GLuint name);

    /// What closes a capture left open: puts back what was bound before the owner's innermost
    /// open capture began (its frame buffer, and what else the capture changed).
    using CloseCapture = void (*)(Ref* owner);
    /// A command of a render redirected drawing into a texture (a render texture's begin, a
    /// grid's start of drawing) until a later command of it puts back what was bound before. The
    /// owner is held while the capture is open; kind names it in the log.
    void captureBegun(Ref* owner, const char* kind, CloseCapture close);
    /// The owner's innermost open capture has put back what was bound before it.
    void captureEnded(Ref* owner);
    /// Whether a capture or a render group is open.
    bool hasOpenCaptureOrGroup() const {
        return !_openCaptures.empty() || _commandGroupStack.size() > 1;
    }
    /// At the end of a frame, where nothing may stay open: closes every capture still open,
    /// innermost first, so that what was bound before the outermost is bound again, and leaves
    /// the main render queue alone on the group stack. Answers what was left open, for the
    /// frame's log line; empty when nothing was.
    std::string closeLeftOpen();

    /// Whether the 2D lists are drawn with the depth test (off in this engine).
    void setDepthTest(bool enable);

    /// Whether a box of content size under the model-view overlaps the screen.
    bool checkVisibility(const Mat4& transform, const Size& size);

    void addDrawnBatches(unsigned int number) { _drawnBatches += number; }
    void addDrawnVertices(unsigned int number) { _drawnVertices += number; }
    unsigned int getDrawnBatches() const { return _drawnBatches; }
    unsigned int getDrawnVertices() const { return _drawnVertices; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
        _drawnVerticesAtFlush = 0;
    }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager.get(); }

protected:
    /// Whether any command is queued and not yet drawn.
    bool hasQueuedCommands() const;
    /// Holds object until the end of the next render or clean.
    void keep(Ref* object);
    /// Deletes the GL textures that waited for the render.
    void deleteTexturesLetGo();
    /// Lets go of what was held until now.
    void releaseKept();
    // A run of quads in the quad vertex array: a command's, or those of consecutive commands of
    // one material (command is the first of them); a command larger than the free room is
    // batched in several parts.
    struct BatchedQuads {
        QuadCommand* command;
        int quadCount;
        uint32_t materialID;
    };

    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();

    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    /// Depth state of the 2D lists.
    void setDepthStateFor2D();

    void flush();
    void flushQuads();
    void flushTriangles();

    void fillQuads(const QuadCommand* command, int firstQuad, int quadCount);
    void fillVerticesAndIndices(const TrianglesCommand* command);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    /// Uploads vertexBytes of vertices to the batch's vertex buffer (buffers[0]) and binds its
    /// index buffer (buffers[1]), inside the batch's vertex array object when vao is not 0.
    void bindBatchBuffers(GLuint vao, const GLuint* buffers, const void* vertices,
                          GLsizeiptr vertexBytes);
    /// Leaves what bindBatchBuffers bound.
    void unbindBatchBuffers(GLuint vao);
    void drawElements(int startIndex, int indexCount);
    /// glFlush once a few thousand quads were drawn since the last one.
    void flushToRasteriserIfLarge();

    std::deque<int> _commandGroupStack;
    // A deque, so that a queue being visited stays in place when a new one is created.
    std::deque<RenderQueue> _renderGroups;
    // The render queues of the group commands being drawn, outermost first: a group queued into
    // itself (a render texture begun inside its own begin and end) is drawn once, not for ever.
    std::vector<int> _groupsBeingDrawn;

    uint32_t _lastMaterialID = 0;

    std::vector<TrianglesCommand*> _batchedCommands;
    std::vector<BatchedQuads> _batchQuadCommands;

    V3F_C4B_T2F _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    GLuint _buffersVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    int _filledVertex = 0;
    int _filledIndex = 0;

    V3F_C4B_T2F _quadVerts[VBO_SIZE];
    GLushort _quadIndices[INDEX_VBO_SIZE];
    GLuint _quadVAO = 0;
    GLuint _quadbuffersVBO[2] = {0, 0};  // vertices, indices
    int _numberQuads = 0;

    bool _glViewAssigned = false;

    unsigned int _drawnBatches = 0;
    unsigned int _drawnVertices = 0;
    unsigned int _drawnVerticesAtFlush = 0;

    bool _isDepthTestFor2D = false;

    RefPtr<GroupCommandManager> _groupCommandManager;

    // Held until the end of the next render or clean (one reference each): the owners of the
    // queued commands, and what is kept until rendered. A plain vector that keeps its room, so
    // that holding allocates nothing from frame to frame.
    std::vector<Ref*> _kept;
    // The last object held, so that the commands an owner queues one after another (a render
    // texture's group, begin, clear and end) take one reference.
    Ref* _lastKept = nullptr;
    bool _releasingKept = false;
    // The GL names of textures let go while commands were queued.
    std::vector<GLuint> _texturesLetGo;

    struct OpenCapture {
        RefPtr<Ref> owner;
        const char* kind;
        CloseCapture close;
    };
    // The captures a render began and no command has ended yet, outermost first.
    std::vector<OpenCapture> _openCaptures;
};

}  // namespace engine
