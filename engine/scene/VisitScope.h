#pragma once

namespace engine {

class Ref;
class Renderer;

/// A visit under way. A visit may be inside a node that it takes out of the tree: a draw that
/// removes its own node, its parent or its siblings. While any visit runs, nodes that leave a
/// children vector are kept, so no visit runs on in a freed node, and a visit holds nothing per
/// child. The outermost visit opens the first scope before anything else, so that what leaves,
/// the visited node too, is kept until that visit is over; then it is kept on until its renderer
/// has drawn what is queued, as the commands a node queued live in it.
class VisitScope {
public:
    explicit VisitScope(Renderer* renderer) {
        if (s_depth++ == 0) {
            s_renderer = renderer;
        }
    }
    ~VisitScope() {
        if (--s_depth == 0) {
            closeOutermost();
        }
    }

    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;

    /// Keeps object until what the visits queued is rendered: during a visit, to the end of the
    /// outermost one and then with its renderer; outside any, with the Director's renderer while
    /// it has commands queued, as a visit made earlier in the frame (by an update or a callback)
    /// may have queued commands that live in the object or what it holds.
    static void keepUntilRendered(Ref* object);

private:
    // Out of line, so that a level of a visit keeps its stack frame small.
    static void closeOutermost();

    static int s_depth;
    static Renderer* s_renderer;
};

}  // namespace engine
