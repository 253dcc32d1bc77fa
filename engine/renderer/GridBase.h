#pragma once

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

class GLProgram;
class Grabber;
class Texture2D;

/// The off-screen half of a grid effect: a texture the size of the window that a grid node's
/// content is drawn into, the grabber that points drawing at it, and the projection switch
/// around the capture. Subclasses draw the texture back as a mesh.
class GridBase : public Ref {
public:
    /// The most tiles a grid holds: their corners are numbered with 16-bit indices.
    static constexpr int kMaxTiles = 16384;

    ~GridBase() override;

    /// A texture of the window's pixel size rounded up to powers of two; each tile is the
    /// window size in points divided by the grid size, the unit in which the Director's
    /// projection draws the tiles back. False (with a log line) when the grid size is not
    /// between 1 tile and kMaxTiles, the window is empty, or the texture or its frame buffer
    /// cannot be made.
    bool initWithSize(const Size& gridSize);
    /// Draws into the given texture; each tile is its content size divided by the grid size.
    bool initWithSizeAndTexture(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    /// Switching off puts the Director's own projection back.
    void setActive(bool active);

    /// How many further grid-action starts keep the current tiles as their starting picture.
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }

    /// Whole tiles across and up.
    const Size& getGridSize() const { return _gridSize; }
    /// Width and height of a tile.
    const Vec2& getStep() const { return _step; }
    Texture2D* getTexture() const { return _texture.get(); }
    Grabber* getGrabber() const { return _grabber.get(); }
    bool isTextureFlipped() const { return _isTextureFlipped; }

    /// An orthographic projection of the window in pixels, with an identity model-view.
    void set2DProjection();
    /// Starts the capture: from here on drawing lands in the texture. One that no afterDraw ends
    /// is closed at the frame's end, with one log line.
    void beforeDraw();
    /// Ends the capture and draws the texture back as the mesh.
    void afterDraw();

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    /// Draws the mesh; nothing here.
    virtual void blit() {}
    /// Keeps the current picture as the next start's; nothing here.
    virtual void reuse() {}
    /// Builds the mesh; false when its memory cannot be had. Nothing to build here.
    virtual bool calculateVertexPoints() { return true; }

protected:
    GridBase();

    GridBase(const GridBase&) = delete;
    GridBase& operator=(const GridBase&) = delete;

    bool initWithSizeTextureAndStep(const Size& gridSize, Texture2D* texture, bool flipped,
                                    const Vec2& step);
    /// Binds again the frame buffer the innermost capture still open found.
    static void closeCaptureLeftOpen(Ref* owner);

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    RefPtr<Texture2D> _texture;
    Vec2 _step;
    RefPtr<Grabber> _grabber;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
};

}  // namespace engine
