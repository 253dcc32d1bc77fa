/*
 * Draws a scene subtree into an offscreen texture that a child sprite shows. Init makes the
 * texture, an optional copy texture, a framebuffer and an optional depth/stencil renderbuffer, and
 * puts back whatever was bound. At visit time, begin queues a group command, pushes its queue and
 * queues a begin command; end queues an end command and pops the queue, so everything queued in
 * between runs inside the group. When the renderer runs them, onBegin saves the bound framebuffer,
 * viewport and matrices on a stack and binds the texture's framebuffer, and onEnd pops and
 * restores them, so captures can nest. Each end must close the begin of this texture that is
 * innermost.
 */
#include "engine/renderer/RenderTexture.h"

#include <cstdlib>
#include <new>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Sprite.h"

#ifndef GL_DEPTH24_STENCIL8_OES
// Defined only when the GL headers lack it, so the comparison in init compiles.
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace engine {

RenderTexture::RenderTexture() {
    // Bound once; each frame only re-initialises the commands.
    _beginCommand.func = [this] { onBegin(); };
    _endCommand.func = [this] { onEnd(); };
    _clearCommand.func = [this] { onClear(); };
    // Runs the same onClear as the auto-draw clear command; both read the clear flags and values
    // held in the members when the renderer runs them.
    _beginWithClearCommand.func = [this] { onClear(); };
    _clearDepthCommand.func = [this] { onClearDepth(); };
}

RenderTexture::~RenderTexture() {
    releaseResources();
}

void RenderTexture::releaseResources() {
    // The sprite (which keeps the texture) and the copy go before the frame buffer they were
    // attached to is deleted.
    _sprite.reset();
    _texture = nullptr;
    _textureCopy.reset();
    // Zero means no name was generated, so a second call, or one after an init that failed early,
    // deletes nothing twice.
    if (_FBO != 0) {
        glDeleteFramebuffers(1, &_FBO);
        _FBO = 0;
    }
    if (_depthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
        _depthRenderBuffer = 0;
    }
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format,
                                     GLuint depthStencilFormat) {
    RenderTexture* texture = new (std::nothrow) RenderTexture();
    return autoreleasedOrNull(texture, texture != nullptr && texture->initWithWidthAndHeight(
                                                                 w, h, format, depthStencilFormat));
}

// Sizes are in points, and the pixel size is points times the content scale factor: 100 x 50
// points at scale 2 give a 200 x 100 pixel texture, or 256 x 128 where NPOT textures are
// unsupported.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (w <= 0 || h <= 0) {
        logMessage("RenderTexture: a texture of %d x %d points cannot be made", w, h);
        return false;
    }

    // The two rects start equal, so onBegin's viewport offset stays 0 until one of them changes.
    _rtTextureRect = Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    _fullRect = _rtTextureRect;
    const float scale = _director->getContentScaleFactor();
    const float scaledWidth = static_cast<float>(w) * scale;
    const float scaledHeight = static_cast<float>(h) * scale;
    // Checked in floats, before the conversion could overflow.
    if (!(scaledWidth >= 1.0f && scaledHeight >= 1.0f && scaledWidth <= maxSize &&
          scaledHeight <= maxSize)) {
        logMessage(
            "RenderTexture: %d x %d points at scale %g do not fit a texture (1 to %d pixels)", w, h,
            static_cast<double>(scale), maxSize);
        return false;
    }
    // Truncated toward zero: 100.7 scaled pixels make a 100 pixel texture.
    int pixelsWide = static_cast<int>(scaledWidth);
    int pixelsHigh = static_cast<int>(scaledHeight);
    // Set before any power-of-two rounding, so the viewport in onBegin covers only the part of the
    // texture actually used.
    _fullviewPort =
        Rect(0.0f, 0.0f, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    // Read before anything is bound below, so restoreBindings can put it back.
    GLint oldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);

    if (!Configuration::getInstance()->supportsNPOT()) {
        pixelsWide = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(pixelsWide)));
        pixelsHigh = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(pixelsHigh)));
        // Rounding up can push a size past the limit even though it passed the check above: with a
        // limit of 1800, 1500 passes there but becomes 2048 here.
        if (pixelsWide > maxSize || pixelsHigh > maxSize) {
            logMessage("RenderTexture: %d x %d pixels exceed the texture limit of %d", pixelsWide,
                       pixelsHigh, maxSize);
            return false;
        }
    }

    // Four bytes per pixel whatever the format, in a zeroed buffer, so the texture starts out
    // zeroed.
    const std::size_t byteCount =
        static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(pixelsHigh) * 4;
    void* data = std::calloc(byteCount, 1);
    if (data == nullptr) {
        logMessage("RenderTexture: no memory for %d x %d pixels", pixelsWide, pixelsHigh);
        return false;
    }
    const Size pixelSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    _pixelFormat = format;
    // Held here until the sprite takes the texture over.
    auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    _texture = texture.get();
    // On failure the local RefPtr still drops the new texture as it goes out of scope;
    // releaseResources clears the member pointer and anything else already made.
    if (_texture == nullptr || !_texture->initWithData(data, static_cast<ssize_t>(byteCount),
                                                       format, pixelsWide, pixelsHigh, pixelSize)) {
        logMessage("RenderTexture: the texture of %d x %d pixels cannot be made", pixelsWide,
                   pixelsHigh);
        std::free(data);
        releaseResources();
        return false;
    }

    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);
    // Restores what init found bound, on every way out from here.
    auto restoreBindings = [&] {
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer));
    };

    // The copy texture is made only where this extension is reported; onBegin clears through it
    // before each capture.
    if (Configuration::getInstance()->hasGlExtension("GL_QCOM")) {
        _textureCopy = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (!_textureCopy ||
            !_textureCopy->initWithData(data, static_cast<ssize_t>(byteCount), format, pixelsWide,
                                        pixelsHigh, pixelSize)) {
            logMessage("RenderTexture: the copy texture of %d x %d pixels cannot be made",
                       pixelsWide, pixelsHigh);
            std::free(data);
            releaseResources();
            return false;
        }
    }

    // From here on the new framebuffer is bound, so each failure path calls restoreBindings.
    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(),
                           0);

    // A format of 0 means no depth or stencil attachment. The renderbuffer gets the texture's
    // pixel size, including any power-of-two rounding.
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, pixelsWide, pixelsHigh);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _depthRenderBuffer);
        // Only the combined depth-stencil format is also attached as stencil; other formats get a
        // depth attachment alone.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthRenderBuffer);
        }
    }

    // A framebuffer GL cannot draw into would leave the texture blank without a word.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logMessage("RenderTexture: the framebuffer of %d x %d pixels is incomplete (0x%04X)",
                   pixelsWide, pixelsHigh, status);
        restoreBindings();
        std::free(data);
        releaseResources();
        return false;
    }

    _texture->setAliasTexParameters();
    _sprite = Sprite::createWithTexture(_texture);
    if (_sprite == nullptr) {
        logMessage("RenderTexture: the sprite of the texture cannot be made");
        restoreBindings();
        std::free(data);
        releaseResources();
        return false;
    }
    // The sprite keeps the texture from here on.
    texture.reset();
    // Framebuffer textures start at the bottom row.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    restoreBindings();
    // A new render texture does not capture its children by itself; draw does so only while
    // _autoDraw is set.
    _autoDraw = false;
    addChild(_sprite.get());
    std::free(data);
    return true;
}

void RenderTexture::applyTextureProjection() {
    const Size window = _director->getWinSizeInPixels();
    const Size& texture = _texture->getContentSizeInPixels();
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    _director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

// Runs at visit time, not render time. It pushes both matrix stacks and records the model-view and
// projection that onBegin will load. It then queues the group command in the current queue and the
// begin command inside the group.
void RenderTexture::begin() {
    Director* director = _director;
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The model-view current at begin is the one the captured content is drawn with; onBegin loads
    // it back.
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // With _keepMatrix the caller's projection is captured unchanged.
    if (!_keepMatrix) {
        director->setProjection(director->getProjection());
        applyTextureProjection();
    }
    // The projection the capture is visited with is the one it is drawn with. Taken after the
    // correction, it is the same for every begin of this texture, also for one begun inside
    // another capture, whose own projection it would otherwise be corrected from.
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    Renderer* renderer = director->getRenderer();
    // The group command goes into the queue that is current now, so the captured commands are
    // drawn where begin was reached. The push then makes the group's own queue current for
    // everything up to end.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // The first command inside the group, so onBegin binds the framebuffer before any captured
    // command runs.
    _beginCommand.init(_globalZOrder);
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Only the bits in the flags are cleared: this overload clears color alone, so the depth 0 and
    // stencil 0 passed are not used.
    beginWithClearFlags(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClearFlags(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue,
                                   int stencilValue) {
    beginWithClearFlags(r, g, b, a, depthValue, stencilValue,
                        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClearFlags(float r, float g, float b, float a, float depthValue,
                                        int stencilValue, GLbitfield flags) {
    // Stored in members that onClear reads when the renderer runs the command, not when it is
    // queued.
    setClearColor(Color4F(r, g, b, a));
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;

    begin();

    // Queued after begin's command, so the clear runs inside the group once onBegin has bound the
    // texture's framebuffer.
    _beginWithClearCommand.init(_globalZOrder);
    _director->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
    Director* director = _director;
    Renderer* renderer = director->getRenderer();
    // The end of a begin still open is queued into that begin's group, which is then on top.
    if (renderer->getCurrentRenderQueueID() != _groupCommand.getRenderQueueID()) {
        logMessage(
            "RenderTexture: an end without a begin of this texture open innermost changes nothing");
        return;
    }
    // Queued inside the group before it is popped, so onEnd runs after every captured command.
    _endCommand.init(_globalZOrder);
    renderer->addCommand(&_endCommand);
    renderer->popGroup();

    // Undoes the two pushes that begin made.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// A whole begin and end pair around one depth clear, so the clear runs with this texture's
// framebuffer bound when the renderer reaches it.
void RenderTexture::clearDepth(float depthValue) {
    _clearDepth = depthValue;
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _director->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

// Unlike clearDepth, this acts on GL right away, on whatever framebuffer is bound at the call, and
// puts the previous stencil clear value back afterwards.
void RenderTexture::clearStencil(int stencilValue) {
    GLint stencilClearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(stencilClearValue);
}

// Visits the sprite that shows the texture, then lets draw queue a capture of the children while
// auto-draw is on.
void RenderTexture::doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = applyParentFlags(parentTransform, parentFlags, true);

    // The model-view is set to this node's transform for the sprite and for begin, which reads it
    // into _transformMatrix.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw) {
        return;
    }
    begin();

    _clearCommand.init(_globalZOrder);
    renderer->addCommand(&_clearCommand);

    // The children are sorted and visited between begin and end, so their commands land in this
    // texture's group queue after the clear.
    sortAllChildren();
    visitChildren(renderer, transform, flags, _sprite.get());

    end();
}

// ---- the commands' work, run by the renderer in queue order ----

void RenderTexture::onBegin() {
    Director* director = _director;
    // What is bound now is put back by the matching onEnd: the window's framebuffer need not be
    // framebuffer 0, and inside another capture it is that capture's.
    BoundBeforeBegin bound;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound.framebuffer);
    glGetIntegerv(GL_VIEWPORT, bound.viewport.data());
    bound.projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    bound.modelView = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // One entry for each begin that has run, so nested captures are restored in reverse order.
    _boundBeforeBegin.push_back(bound);
    // Registers the open capture with the renderer together with closeCaptureLeftOpen, which
    // restores the saved bindings the same way onEnd does.
    _director->getRenderer()->captureBegun(this, "a render texture's capture",
                                           &closeCaptureLeftOpen);

    // Loads the matrices that begin recorded when the command was queued.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    // Scales the point offset of _fullRect from _rtTextureRect into pixels. An offset of 10 points
    // on a 100 point rect over 200 pixels gives 20. With the rects equal, as init leaves them, the
    // viewport starts at 0, 0.
    const float viewportX = (_fullRect.origin.x - _rtTextureRect.origin.x) *
                            _fullviewPort.size.width / _fullRect.size.width;
    const float viewportY = (_fullRect.origin.y - _rtTextureRect.origin.y) *
                            _fullviewPort.size.height / _fullRect.size.height;
    glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(_fullviewPort.size.width),
               static_cast<GLsizei>(_fullviewPort.size.height));

    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);

    // Some tiled GPUs keep the texture's old contents unless a cleared attachment comes first.
    if (_textureCopy != nullptr) {
        // Clears color and depth while the copy is attached, then attaches the real texture again.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               _texture->getName(), 0);
    }
}

void RenderTexture::onEnd() {
    // With no saved entry there is nothing to restore, and popping the empty stack is avoided.
    if (_boundBeforeBegin.empty()) {
        logMessage("RenderTexture: an end without a begin before it in the frame changes nothing");
        return;
    }
    putBackBoundBeforeBegin();
    // Sent after the bindings are back, and paired with captureBegun in onBegin.
    _director->getRenderer()->captureEnded(this);
}

void RenderTexture::putBackBoundBeforeBegin() {
    // Copied out before the pop, which destroys the entry.
    const BoundBeforeBegin bound = _boundBeforeBegin.back();
    _boundBeforeBegin.pop_back();
    Director* director = _director;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound.framebuffer));
    glViewport(bound.viewport[0], bound.viewport[1], bound.viewport[2], bound.viewport[3]);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, bound.projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, bound.modelView);
}

// Static, so the renderer can call it with only the owner. The owner is cast without a check, so
// it must be the RenderTexture that onBegin registered.
void RenderTexture::closeCaptureLeftOpen(Ref* owner) {
    static_cast<RenderTexture*>(owner)->putBackBoundBeforeBegin();
}

void RenderTexture::onClear() {
    // Each clear value used is put back afterwards, so the window's clears stay as they were.
    GLfloat oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat oldDepthClearValue = 0.0f;
    GLint oldStencilClearValue = 0;

    // Only a value whose bit is set is read and replaced, so a color-only clear leaves the depth
    // and stencil clear values alone.
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(_clearDepth);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(_clearStencil);
    }

    // Clears exactly the buffers named in _clearFlags: color and depth after beginWithClear with a
    // depth value, for example.
    glClear(_clearFlags);

    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glClearDepthf(oldDepthClearValue);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glClearStencil(oldStencilClearValue);
    }
}

// The same save, clear and restore as onClear, for the depth buffer alone, using the value
// clearDepth stored.
void RenderTexture::onClearDepth() {
    GLfloat oldDepthClearValue = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepthClearValue);
}

}  // namespace engine
