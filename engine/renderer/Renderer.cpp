/*
 * Collects render commands into numbered queues while the scene is visited, then draws them at
 * render: each queue is sorted and the main queue 0 is visited list by list with its own depth
 * state, entering other queues where a group command names them. Quad and triangle commands have
 * their vertices moved to world space on the CPU and are batched into shared vertex and index
 * buffers, drawn with one glDrawElements per run of a material; custom, batch and group commands
 * first draw whatever is batched. The owners of queued commands are retained until the frame's
 * clean, which also deletes textures let go during the frame. Captures registered with
 * captureBegun are closed, innermost first, by closeLeftOpen. initGLView must run before anything
 * is drawn; until then render only empties the queues.
 */
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/GroupCommandManager.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/VertexLayout.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Quads the quad vertex array holds, four vertices each; a command with more quads than this is
// drawn in parts.
constexpr int kMaxQuads = Renderer::VBO_SIZE / 4;
// The drawn indices after which the renderer hands its work to the driver: 2048 quads.
constexpr unsigned int kFlushIndexCount = 2048 * 6;

// Writes count vertices to destination with their positions moved to world space, in one pass:
// each vertex is read once and written once, its position by three rows of the model-view.
void copyToWorld(V3F_C4B_T2F* destination, const V3F_C4B_T2F* source, int count,
                 const Mat4& modelView) {
    // Column-major: m[0], m[4] and m[8] carry x, y and z into world x, and m[12..14] is the
    // translation, so a pure move by (10, 5) maps (1, 2, 0) to (11, 7, 0).
    const float* m = modelView.m;
    // A model-view that keeps the plane (the usual 2D one) needs no products with its zeros.
    if (modelView.isPlanar()) {
        for (int i = 0; i < count; ++i) {
            const V3F_C4B_T2F& from = source[i];
            V3F_C4B_T2F& to = destination[i];
            const float x = from.vertices.x;
            const float y = from.vertices.y;
            to.vertices.x = x * m[0] + y * m[4] + m[12];
            to.vertices.y = x * m[1] + y * m[5] + m[13];
            // Here x and y do not feed z; only the vertex's own depth does, scaled and moved.
            to.vertices.z = from.vertices.z * m[10] + m[14];
            to.colors = from.colors;
            to.texCoords = from.texCoords;
        }
        return;
    }
    // General case: the full product of three rows for each vertex.
    for (int i = 0; i < count; ++i) {
        const V3F_C4B_T2F& from = source[i];
        V3F_C4B_T2F& to = destination[i];
        const float x = from.vertices.x;
        const float y = from.vertices.y;
        const float z = from.vertices.z;
        to.vertices.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        to.vertices.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        to.vertices.z = x * m[2] + y * m[6] + z * m[10] + m[14];
        to.colors = from.colors;
        to.texCoords = from.texCoords;
    }
}

}  // namespace

Renderer::Renderer()
    : _groupCommandManager(
          RefPtr<GroupCommandManager>::adopt(new (std::nothrow) GroupCommandManager(this))) {
    // Queue 0 is the main queue and the bottom of the group stack, so addCommand always has a
    // target, and render starts its visit there.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _batchedCommands.reserve(64);
}

Renderer::~Renderer() {
    // What waited for a render goes while the renderer is still whole; captures left open are
    // not closed, as no frame will be drawn.
    _openCaptures.clear();
    releaseKept();
    deleteTexturesLetGo();
    _renderGroups.clear();
    if (_groupCommandManager != nullptr) {
        // Group commands may outlive the renderer; they keep the manager, which makes no more
        // queues.
        _groupCommandManager->forgetRenderer();
        // Let go here, before the buffers are deleted, in the order the renderer was set up in
        // reverse (the manager is made with the renderer, the buffers with the GL view).
        _groupCommandManager.reset();
    }
    // Buffers and vertex arrays exist only once initGLView has run.
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        glDeleteBuffers(2, _quadbuffersVBO);
        // Vertex arrays are made only where supported; both names zero means the plain-buffer path
        // was used.
        if (_quadVAO != 0 || _buffersVAO != 0) {
            GLExtensions::get().deleteVertexArrays(1, &_buffersVAO);
            GLExtensions::get().deleteVertexArrays(1, &_quadVAO);
            // Binding 0 through the cache keeps its remembered binding from naming a deleted
            // vertex array.
            GLStateCache::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    // The fixed quad index pattern must be filled before setupBuffer uploads it; _glViewAssigned
    // then lets render draw and the destructor delete.
    fillQuadIndices(_quadIndices, kMaxQuads);
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    // A vertex array records the attribute layout and index buffer once; without one, both are set
    // again at every draw in bindBatchBuffers.
    if (GLStateCache::supportsVAO()) {
        setupVBOAndVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        glGenBuffers(2, _quadbuffersVBO);
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO() {
    // One entry for each kind of batch: triangles in _verts and _indices, quads in _quadVerts and
    // _quadIndices.
    struct Batch {
        GLuint* vao;
        GLuint* buffers;
        const void* vertices;
        GLsizeiptr vertexBytes;
        const void* indices;
        GLsizeiptr indexBytes;
    };
    const Batch batches[] = {
        {&_buffersVAO, _buffersVBO, _verts, sizeof(_verts), _indices, sizeof(_indices)},
        {&_quadVAO, _quadbuffersVBO, _quadVerts, sizeof(_quadVerts), _quadIndices,
         sizeof(_quadIndices)},
    };
    for (const Batch& batch : batches) {
        GLExtensions::get().genVertexArrays(1, batch.vao);
        GLStateCache::bindVAO(*batch.vao);
        // buffers[0] holds the vertices, buffers[1] the indices.
        glGenBuffers(2, batch.buffers);

        glBindBuffer(GL_ARRAY_BUFFER, batch.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, batch.vertexBytes, batch.vertices, GL_DYNAMIC_DRAW);
        // Attribute arrays enabled here belong to the vertex array object being built.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setV3F_C4B_T2FAttribPointers();

        // Binding the element buffer while the vertex array is bound records it in that array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, batch.indexBytes, batch.indices, GL_STATIC_DRAW);
    }
    // The vertex array is unbound before the element buffer: unbinding the element buffer first
    // would remove it from the last vertex array built.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), _verts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), _quadVerts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The quad pattern goes up once here; the triangle indices are uploaded again for each batch
    // in drawBatchedTriangles.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command) {
    // Commands go to whichever queue the innermost pushGroup named, or to the main queue 0 when
    // none is pushed.
    const int renderQueueID = _commandGroupStack.back();
    // An ID that names no queue would index past _renderGroups, so the command is dropped instead
    // of queued.
    if (command == nullptr || renderQueueID < 0 ||
        static_cast<std::size_t>(renderQueueID) >= _renderGroups.size()) {
        logMessage("Renderer: command not queued, %s",
                   command == nullptr ? "it is null" : "its render queue does not exist");
        return;
    }
    _renderGroups[renderQueueID].push(command);
    Ref* const owner = command->getOwner();
    // Each owner is retained until the frame's clean so it outlives its queued command; comparing
    // with the last kept skips repeats in a run, so owners A, A, B, A keep A, B, A, retaining A
    // twice and releasing it twice.
    if (owner != nullptr && owner != _lastKept) {
        keep(owner);
    }
}

// No check here: an ID that names no queue is caught when a command is added.
void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The main queue stays at the bottom of the stack.
    if (_commandGroupStack.size() <= 1) {
        logMessage("Renderer: popGroup without a pushed group ignored");
        return;
    }
    _commandGroupStack.pop_back();
}

// IDs are indices into _renderGroups, so the first queue made is 1; queues are only cleared each
// frame, never removed while the renderer lives.
int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

// Every queue is sorted, but only the main one is visited here; the others are drawn where a group
// command refers to them.
void Renderer::render() {
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(_renderGroups[0]);
    }
    // Runs even before initGLView, so queued commands and kept owners do not build up from frame
    // to frame without a GL view.
    clean();
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _batchQuadCommands.clear();
    _numberQuads = 0;
    // Zero makes the first batch of the next frame apply its material.
    _lastMaterialID = 0;
    // Kept owners are released after the queues are emptied; the deferred texture deletions
    // follow.
    releaseKept();
    deleteTexturesLetGo();
}

// The name is held for the frame's clean only while commands are queued; false means the renderer
// did not take it.
bool Renderer::deleteTextureWhenRendered(GLuint name) {
    if (!hasQueuedCommands()) {
        return false;
    }
    _texturesLetGo.push_back(name);
    return true;
}

void Renderer::deleteTexturesLetGo() {
    for (GLuint name : _texturesLetGo) {
        GLStateCache::deleteTexture(name);
    }
    _texturesLetGo.clear();
}

// _lastKept lets addCommand skip keeping the same owner twice in a row.
void Renderer::keep(Ref* object) {
    object->retain();
    _kept.push_back(object);
    _lastKept = object;
}

void Renderer::releaseKept() {
    // Released in place, as far as they were held when the release began: what their ends queue
    // or keep meanwhile is appended and waits for the next render, and a clean that one of them
    // makes leaves the releasing to this one.
    if (_releasingKept || _kept.empty()) {
        return;
    }
    _releasingKept = true;
    // Cleared first, so an owner queued again during the release is kept anew instead of matching
    // a pointer that was just released.
    _lastKept = nullptr;
    const std::size_t count = _kept.size();
    for (std::size_t i = 0; i < count; ++i) {
        _kept[i]->release();
    }
    _kept.erase(_kept.begin(), _kept.begin() + static_cast<std::ptrdiff_t>(count));
    _releasingKept = false;
}

bool Renderer::hasQueuedCommands() const {
    return std::any_of(_renderGroups.begin(), _renderGroups.end(),
                       [](const RenderQueue& queue) { return queue.size() != 0; });
}

// Holds objects only while commands are queued, the same condition deleteTextureWhenRendered uses;
// the vector is taken by value.
void Renderer::keepUntilRendered(Vector<Ref*> objects) {
    if (hasQueuedCommands()) {
        for (Ref* object : objects) {
            keep(object);
        }
    }
}

void Renderer::keepUntilRendered(Ref* object) {
    if (hasQueuedCommands()) {
        keep(object);
    }
}

// The RefPtr keeps the owner alive until captureEnded or closeLeftOpen removes the entry; close is
// what closeLeftOpen calls for it.
void Renderer::captureBegun(Ref* owner, const char* kind, CloseCapture close) {
    _openCaptures.push_back({RefPtr<Ref>(owner), kind, close});
}

void Renderer::captureEnded(Ref* owner) {
    // The innermost of the owner's; captures of others begun inside it and left open stay open.
    for (std::size_t i = _openCaptures.size(); i-- > 0;) {
        if (_openCaptures[i].owner == owner) {
            _openCaptures.erase(_openCaptures.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Returns a comma-separated account of what was left open, empty when nothing was: two captures
// and a group stack three deep give "kind (object 7), kind (object 9), 2 render groups", innermost
// capture first.
std::string Renderer::closeLeftOpen() {
    std::string leftOpen;
    // Innermost first: each puts back what was bound when it began, the last what was bound
    // before any began.
    while (!_openCaptures.empty()) {
        // Moved out and popped before close runs, so the local copy's reference keeps the owner
        // alive while close runs.
        const OpenCapture capture = std::move(_openCaptures.back());
        _openCaptures.pop_back();
        leftOpen += formatString("%s%s (object %u)", leftOpen.empty() ? "" : ", ", capture.kind,
                                 capture.owner->getObjectId());
        capture.close(capture.owner.get());
    }
    // Groups pushed and never popped are dropped back to the main queue so the next frame's
    // commands start there.
    if (_commandGroupStack.size() > 1) {
        leftOpen +=
            formatString("%s%zu render group%s", leftOpen.empty() ? "" : ", ",
                         _commandGroupStack.size() - 1, _commandGroupStack.size() > 2 ? "s" : "");
        _commandGroupStack.resize(1);
    }
    return leftOpen;
}

void Renderer::clear() {
    // glClear leaves the depth buffer untouched while the depth mask is off, so it is turned on
    // for the clear and off again for 2D drawing.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setDepthTest(bool enable) {
    if (enable) {
        // Clearing depth to the far value 1 with LEQUAL lets later draws at an equal depth still
        // pass.
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Remembered for setDepthStateFor2D, which is applied before the negative and zero lists of
    // each queue.
    _isDepthTestFor2D = enable;
}

void Renderer::setDepthStateFor2D() {
    if (_isDepthTestFor2D) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

void Renderer::visitRenderQueue(RenderQueue& queue) {
    // Draws one queue: its five lists in a fixed order, each flushed at its end, between saving
    // and restoring the queue's render state.
    queue.saveRenderState();

    // Indexed loops: a callback may queue more commands, which moves a list's storage.
    auto processList = [this, &queue](RenderQueue::QUEUE_GROUP group) {
        const std::vector<RenderCommand*>& commands = queue.getSubQueue(group);
        // commands.size() is read on each pass, so commands a callback queues into this list are
        // drawn in this same pass.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            processRenderCommand(commands[i]);
        }
        flush();
    };

    if (!queue.getSubQueue(RenderQueue::GLOBALZ_NEG).empty()) {
        setDepthStateFor2D();
        processList(RenderQueue::GLOBALZ_NEG);
    }
    if (!queue.getSubQueue(RenderQueue::OPAQUE_3D).empty()) {
        // Opaque 3D writes and tests depth; transparent 3D below tests against it without writing.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        processList(RenderQueue::OPAQUE_3D);
    }
    if (!queue.getSubQueue(RenderQueue::TRANSPARENT_3D).empty()) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        processList(RenderQueue::TRANSPARENT_3D);
    }
    if (!queue.getSubQueue(RenderQueue::GLOBALZ_ZERO).empty()) {
        setDepthStateFor2D();
        processList(RenderQueue::GLOBALZ_ZERO);
    }
    // The positive list keeps the depth state of the list drawn before it.
    if (!queue.getSubQueue(RenderQueue::GLOBALZ_POS).empty()) {
        processList(RenderQueue::GLOBALZ_POS);
    }

    queue.restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            processQuadCommand(static_cast<QuadCommand*>(command));
            break;
        case RenderCommand::Type::TRIANGLES_COMMAND:
            processTrianglesCommand(static_cast<TrianglesCommand*>(command));
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            // Batched geometry is drawn first so what the callback draws lands after it and any GL
            // state it changes cannot reach it.
            flush();
            static_cast<CustomCommand*>(command)->execute();
            flushToRasteriserIfLarge();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            flush();
            static_cast<BatchCommand*>(command)->execute();
            flushToRasteriserIfLarge();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            const int renderQueueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
            // ID 0 is the main queue and may not be entered through a group; a bad ID skips the
            // group and all its commands.
            if (renderQueueID <= 0 ||
                static_cast<std::size_t>(renderQueueID) >= _renderGroups.size()) {
                logMessage("Renderer: group command with render queue %d skipped", renderQueueID);
                break;
            }
            // _groupsBeingDrawn is the chain of queues being visited; a queue reached again
            // through its own group would otherwise recurse without end.
            if (std::find(_groupsBeingDrawn.begin(), _groupsBeingDrawn.end(), renderQueueID) !=
                _groupsBeingDrawn.end()) {
                logMessage("Renderer: group command inside its own render queue %d skipped",
                           renderQueueID);
                break;
            }
            _groupsBeingDrawn.push_back(renderQueueID);
            visitRenderQueue(_renderGroups[renderQueueID]);
            _groupsBeingDrawn.pop_back();
            break;
        }
        default:
            // Codes this engine does not draw.
            break;
    }
}

void Renderer::processQuadCommand(QuadCommand* command) {
    const int quadCount = command->getQuadCount();
    // A null quad pointer is accepted only together with zero quads.
    if (command->getGLProgramState() == nullptr || quadCount < 0 ||
        (quadCount > 0 && command->getQuads() == nullptr)) {
        logMessage("Renderer: quad command skipped, it has %s",
                   command->getGLProgramState() == nullptr ? "no program state" : "no quads");
        return;
    }
    if (quadCount == 0) {
        return;
    }
    // Quads and triangles use separate buffers, so batched triangles are drawn first to keep the
    // order commands were queued in.
    flushTriangles();

    // A command that skips batching is drawn alone: what was batched goes first, and the command
    // itself is drawn at the end below.
    if (command->isSkipBatching() || (_numberQuads + quadCount) * 4 > VBO_SIZE) {
        drawBatchedQuads();
    }
    // A command with more quads than the array holds is filled and drawn in parts.
    for (int first = 0; first < quadCount;) {
        if (_numberQuads == kMaxQuads) {
            drawBatchedQuads();
        }
        const int count = std::min(kMaxQuads - _numberQuads, quadCount - first);
        // A run of commands of one material draws as one: the run's first command applies it.
        const uint32_t materialID = command->getMaterialID();
        if (materialID != 0 && !_batchQuadCommands.empty() &&
            _batchQuadCommands.back().materialID == materialID) {
            _batchQuadCommands.back().quadCount += count;
        } else {
            // Parts of a command split by a full array start a new entry, as the draw cleared the
            // list.
            _batchQuadCommands.push_back({command, count, materialID});
        }
        fillQuads(command, first, count);
        first += count;
    }
    if (command->isSkipBatching()) {
        drawBatchedQuads();
    }
}

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
    const int vertexCount = command->getVertexCount();
    const int indexCount = command->getIndexCount();
    // Triangles are not split like quads: a command larger than a whole batch is skipped with a
    // log line.
    if (command->getGLProgramState() == nullptr || vertexCount < 0 || indexCount < 0 ||
        vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE ||
        (vertexCount > 0 && command->getVertices() == nullptr) ||
        (indexCount > 0 && command->getIndices() == nullptr)) {
        logMessage(
            "Renderer: triangles command skipped, it has %s (%d vertices, %d indices)",
            command->getGLProgramState() == nullptr ? "no program state" : "no room in a batch",
            vertexCount, indexCount);
        return;
    }
    if (vertexCount == 0 || indexCount == 0) {
        return;
    }
    // Batched quads are drawn first to keep the queued order across the two buffers.
    flushQuads();

    // Vertices and indices are checked separately; either overflowing draws the current batch
    // first.
    if (command->isSkipBatching() || _filledVertex + vertexCount > VBO_SIZE ||
        _filledIndex + indexCount > INDEX_VBO_SIZE) {
        drawBatchedTriangles();
    }
    _batchedCommands.push_back(command);
    fillVerticesAndIndices(command);
    if (command->isSkipBatching()) {
        drawBatchedTriangles();
    }
}

void Renderer::flushQuads() {
    // _lastMaterialID is reset so the next batch applies its material afresh, as draws of the
    // other kind may have changed the GL state since.
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
}

void Renderer::flushTriangles() {
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flush() {
    flushQuads();
    flushTriangles();
    // Whatever runs next (a callback, an atlas, a group) may change the GL state that the last
    // material set, even when no batch was pending.
    _lastMaterialID = 0;
}

void Renderer::fillQuads(const QuadCommand* command, int firstQuad, int quadCount) {
    // A quad is four vertices in a row.
    copyToWorld(_quadVerts + _numberQuads * 4,
                reinterpret_cast<const V3F_C4B_T2F*>(command->getQuads() + firstQuad),
                quadCount * 4, command->getModelView());
    _numberQuads += quadCount;
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command) {
    const int vertexCount = command->getVertexCount();
    copyToWorld(_verts + _filledVertex, command->getVertices(), vertexCount,
                command->getModelView());

    // Each index is rebased to where this command's vertices landed: with 8 vertices already
    // batched, the command's index 2 becomes 10.
    const unsigned short* indices = command->getIndices();
    const int indexCount = command->getIndexCount();
    for (int i = 0; i < indexCount; ++i) {
        _indices[_filledIndex + i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }

    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::bindBatchBuffers(GLuint vao, const GLuint* buffers, const void* vertices,
                                GLsizeiptr vertexBytes) {
    // With a vertex array the attribute layout and index buffer are already recorded, so only the
    // used vertices go up; without one, the vertex data and attribute pointers are set again at
    // each draw.
    if (vao != 0) {
        GLStateCache::bindVAO(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        uploadVerticesMapped(vertexBytes, vertices, vertexBytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_DYNAMIC_DRAW);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setV3F_C4B_T2FAttribPointers();
    }
    // Bound on both paths: drawBatchedTriangles uploads its indices into this buffer right after.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
}

void Renderer::unbindBatchBuffers(GLuint vao) {
    if (vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Renderer::drawElements(int startIndex, int indexCount) {
    // startIndex counts indices but GL takes a byte offset into the bound element buffer, so index
    // 12 is offset 24.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
        reinterpret_cast<GLvoid*>(sizeof(GLushort) * static_cast<std::size_t>(startIndex)));
    addDrawnBatches(1);
    // The drawn-vertex count grows by indices, the unit flushToRasteriserIfLarge measures against
    // kFlushIndexCount.
    addDrawnVertices(static_cast<unsigned int>(indexCount));
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchQuadCommands.empty()) {
        return;
    }
    const GLsizeiptr vertexBytes =
        static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * 4 * static_cast<GLsizeiptr>(_numberQuads);
    // The quad indices are a fixed pattern, uploaded once.
    bindBatchBuffers(_quadVAO, _quadbuffersVBO, _quadVerts, vertexBytes);

    // Entries are drawn in runs: a run ends wherever the material changes or is 0, and each run is
    // one glDrawElements at the running offset, six indices a quad.
    int startIndex = 0;
    int indexToDraw = 0;
    for (const BatchedQuads& batched : _batchQuadCommands) {
        const uint32_t materialID = batched.materialID;
        // Materials 5 (2 quads), 7 (3 quads) and 0 (1 quad) draw indices 0 to 11, 12 to 29 and 30
        // to 35 in three calls; a first entry equal to _lastMaterialID from the previous batch
        // skips useMaterial.
        if (materialID != _lastMaterialID || materialID == 0) {
            if (indexToDraw > 0) {
                drawElements(startIndex, indexToDraw);
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            batched.command->useMaterial();
            _lastMaterialID = materialID;
        }
        indexToDraw += batched.quadCount * 6;
    }
    if (indexToDraw > 0) {
        drawElements(startIndex, indexToDraw);
    }

    unbindBatchBuffers(_quadVAO);
    _batchQuadCommands.clear();
    _numberQuads = 0;
    flushToRasteriserIfLarge();
}

void Renderer::drawBatchedTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty()) {
        return;
    }
    const GLsizeiptr vertexBytes =
        static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * static_cast<GLsizeiptr>(_filledVertex);
    bindBatchBuffers(_buffersVAO, _buffersVBO, _verts, vertexBytes);
    // Only the filled part of the index array goes up, for each batch.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(GLushort)) * static_cast<GLsizeiptr>(_filledIndex),
                 _indices, GL_STATIC_DRAW);

    int startIndex = 0;
    int indexToDraw = 0;
    // Same run rule as drawBatchedQuads, counting each command's own indices.
    for (TrianglesCommand* command : _batchedCommands) {
        const uint32_t materialID = command->getMaterialID();
        if (materialID != _lastMaterialID || materialID == 0) {
            if (indexToDraw > 0) {
                drawElements(startIndex, indexToDraw);
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            command->useMaterial();
            _lastMaterialID = materialID;
        }
        indexToDraw += command->getIndexCount();
    }
    if (indexToDraw > 0) {
        drawElements(startIndex, indexToDraw);
    }

    unbindBatchBuffers(_buffersVAO);
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    flushToRasteriserIfLarge();
}

void Renderer::flushToRasteriserIfLarge() {
    // A driver that rasterises on threads of its own may start them only at a flush: after a
    // large batch they draw it while the next one is being prepared, instead of every batch
    // waiting for the end of the frame. Small batches are not worth a flush each.
    if (_drawnVertices - _drawnVerticesAtFlush >= kFlushIndexCount) {
        glFlush();
        // Measured from the last flush, so a flush comes at most once for each 12288 indices
        // drawn.
        _drawnVerticesAtFlush = _drawnVertices;
    }
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    // Only the running scene's default camera culls.
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    if (scene != nullptr && Camera::visitingCamera != scene->getDefaultCamera()) {
        return true;
    }
    const Size screenHalf = director->getWinSize() / 2;
    const float hSizeX = size.width / 2;
    const float hSizeY = size.height / 2;

    // The box's centre on screen (only x and y are needed), the screen centre as the origin.
    const float* m = transform.m;
    const float x = hSizeX * m[0] + hSizeY * m[4] + m[12] - screenHalf.width;
    const float y = hSizeX * m[1] + hSizeY * m[5] + m[13] - screenHalf.height;

    // Half extents of the transformed box.
    const float wshw = std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]),
                                std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh = std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]),
                                std::fabs(hSizeX * m[1] - hSizeY * m[5]));

    // A 960 by 640 window and a 100 by 100 box moved by (1000, 320): x = 50 + 1000 - 480 = 570,
    // half extent 50, and 520 is not below 480, so the box is culled.
    return std::fabs(x) - wshw < screenHalf.width && std::fabs(y) - wshh < screenHalf.height;
}

}  // namespace engine
