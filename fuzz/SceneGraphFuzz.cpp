// The scene graph under callbacks that undo their caller. The input is a small program: it makes
// nodes of every kind that overrides a walk, an addition, a removal, the draw or a lifecycle call
// (plain nodes, sprites and the sprite batch nodes that draw them, layers, menus and their items,
// render textures, particle systems and their batch node, motion streaks, labels, node grids with
// a grid action running, cameras and scenes), each a subclass that overrides every callback point
// and works on itself again after its base class's call (its update, its timers), as a game's
// subclass may; it attaches to those points a call of the public API drawn from the input (one
// may throw, and any may be made inside an autorelease pool of the program's own), and runs it all
// through frames of the Director, touches, and replacements through each of the engine's
// transitions, also through a transition whose incoming scene is a transition. Among the calls:
// additions of a node that has a parent, captures into render textures the program holds alone,
// let go once painted or left open into later frames, emitters that remove themselves when done,
// timers that take themselves off or throw, and the Director's and a node's pause and resume.
// After every step the target checks what the engine promises: each node's onEnter and onExit
// alternate, and its transition finishes once in each entry; a node runs exactly when its parent
// runs, and only inside the running scene; parents and children agree both ways, and an addition
// of a node that has a parent changes nothing; a cleanup walk reaches a node once, and a removal
// with cleanup reaches the removed nodes (but those a callback took out without cleanup
// meanwhile), while what a removal without cleanup takes out keeps its actions, and a
// transition's incoming scene hears that it finished before its outgoing scene is cleaned up, so
// that what it carries over keeps its own; a class takes a node it takes by its rules (also one
// put back by a call of its own removal); statistics switched on are drawn; a render texture let
// go after a capture is freed only once the render drew it. And what a user sees: with no
// transition running, the running scene is the one the program asked for last (through any
// transitions to it), shown at rest where it was made, and input is on; a transition ends within
// its duration and a few frames of the Director's unpaused time (but one whose scenes the program
// paused, stopped or emptied, a plain oriented one, which has no timeline that would finish it,
// and any after a bare reset, which stops the actions until a restart); an emitter removing itself
// when done leaves its parent in the update in which it is found inactive with no particle; a
// sprite batch node draws exactly the sprites under it, each at a quad of its own; every frame
// leaves the screen's framebuffer bound over the whole window, whatever was captured into textures
// or left open; an action is stopped once for each start; a per-frame callback the program replaced
// never runs again. Once a callback has thrown (the program catches it at the end of its step), the
// lifecycle calls it cut short are the game's doing, and from then on the target checks only what
// must hold after a throw: parents and children agree, batches draw their sprites, nothing is freed
// early, the screen is drawn. At the end, once the Director is reset, every node and action the
// program made is freed, and LeakSanitizer finds what else the engine kept (a timer after a throw).
//
// SCENEGRAPH_FUZZ_TRACE=1 in the environment prints the program as it runs: each step, each
// callback that fires and the call it makes, with the objects it resolved.
//
// The program, read byte by byte (a missing byte reads as 0); at most 64 steps:
//   step = byte % 5:
//     0 MAKE  kind parent z      kind % 14: 0 node, 1 sprite, 2 layer, 3 menu, 4 menu item
//                                (a sprite item, its three images its children),
//                                5 render texture (16 x 16), 6 scene, 7 sprite batch node,
//                                8 particle system (a few particles, emitting for ever),
//                                9 particle batch node, 10 motion streak, 11 label (system font),
//                                12 node grid (a grid action on it for ever), 13 camera (its
//                                pass draws nothing). parent: 0 none, else object
//                                (parent - 1) % count (scenes take no parent). z is a signed
//                                local z-order. The object is number `count` and the program
//                                holds one reference to it.
//     1 HOOK  object point mode op[4]
//                                attaches the call op to a callback point of object % count.
//                                mode: the call fires after (mode & 7) calls of the point are
//                                passed over, once, or on every later call too when mode & 8;
//                                extra = mode >> 4 chooses details of the point (below).
//     2 DO    op[4]              makes the call now, outside any callback.
//     3 FRAMES n                 runs 1 + n % 32 frames (200 at most per program); when n & 32,
//                                first runFirstScene of the first live scene made, when no
//                                scene runs and none is asked for.
//     4 TOUCH target phase       phase % 4: 0 a tap, 1 a touch begins, 2 the touches move,
//                                3 they end (cancelled instead when phase & 4); at the centre of
//                                the target (a selector, below) in the window.
//   point (byte % 37), with what a HOOK sets up for it:
//     0/1 onEnter, before/after the base class's;   2/3 onExit;   4/5 onEnterTransitionDidFinish;
//     6/7 onExitTransitionDidStart;   8/9 cleanup;   10/11 draw;
//     12 update (the node's update is scheduled);
//     13..16 the node's setOnEnterCallback, setOnExitCallback, setOnEnterTransitionDidFinish-
//        Callback, setOnExitTransitionDidStartCallback (a callback that will not fire again clears
//        itself first);
//     17 an action's update (an interval action of 0, 1/60, 0.1 or 0.2 s by extra & 3 is run on
//        the node, for ever when extra & 4);   18 that action's stop, after the base class's;
//     19 a call action (after a delay of extra & 3 as above, or alone for 0);
//     20 a touch listener's began (and ended, when it claims: extra & 1; swallows: extra & 2);
//     21 a custom listener of the node, on "fuzz", after-update, after-visit or after-draw by
//        extra & 3;   22 an enumerateChildren walk reaching the node;   23 its destructor;
//     24 a menu item's activation;
//     25 a per-frame callback of the program's (it replaces the node's per-frame work);
//     26/27 addChild, before/after the base class's;   28/29 removeChild;
//     30/31 removeAllChildren (with or without cleanup);   32/33 visit;
//     34/35 sortAllChildren;
//     36 a timer of the node (its first, or its second when extra & 8), every 0, 1/60, 0.1 or
//        0.2 s by extra & 3; a hook that fires takes the timer off first when extra & 4. The
//        timer's callback works on its node again after the hooks, as a game's may.
//   op = code a b c: (code & 0x7f) % 26, selectors a and b, parameter c; when code & 0x80, the call
//   is made inside an autorelease pool the program pushes around it, which lets go of what it
//   holds as the call ends:
//     0 remove a from its parent, with cleanup when c & 1
//     1 remove all children of a (removeAllChildren when c & 1, else without cleanup)
//     2 add a to b at z (int8)c; no scene is added. When a has a parent (but is not leaving it:
//       its removal under way, or its parent's removal of all children), the addition is refused
//       and a stays where it was
//     3 move a to b: a is held, removed (cleanup when c & 1) and added to b (back to its old
//       parent when c & 2) when it then has no parent
//     4 a->setLocalZOrder((int8)c)
//     5 the program lets go of its reference to a
//     6 runs an action on a: c % 4: 0 interval, 1 for ever, 2 delay then RemoveSelf (cleanup when
//       c & 16), 3 interval then a call action; duration (c >> 2) & 3 as above
//     7 a->stopAllActions()
//     8 replaceScene(scene a), through transition b % 28: 0 none, 1 fade, 2 cross fade, 3 slide in
//       from the left, 4 turn off tiles, 5 fade top right, 6 fade bottom left, 7 fade up,
//       8 fade down, 9 flip x, 10 flip y, 11 flip angular, 12 zoom flip x, 13 zoom flip y,
//       14 zoom flip angular, 15 jump zoom, 16..19 move in from the left, right, top, bottom,
//       20 roto zoom, 21 shrink grow, 22..24 slide in from the right, top, bottom, 25 split
//       columns, 26 split rows, 27 the plain oriented one; its duration c & 3: 0, 1/60, 0.1,
//       0.2 s; the turning ones turn the other way when c & 4
//     9 reset(), then c % 4: 0 nothing, 1 runFirstScene(scene a), 2 runFirstScene of a scene
//       made after the reset, 3 of one made before it (which is given a child after it); then
//       startAnimation() for 1..3
//     10 restart(), then the same
//     11 visits a on its own: inside render texture b's begin and end when b is one and not
//       begun already; when c & 1, into b inside render texture c >> 1 (a selector; left out
//       when no texture) inside b again, begun or not
//     12 a->enumerateChildren("//n.*" when c & 1, else "n.*"), stopping at the first when c & 2
//     13 dispatches the custom event "fuzz"
//     14 a->scheduleUpdate() when c & 1, else a->unscheduleUpdate()
//     15 setDisplayStats(c & 1)
//     16 runFirstScene(scene a), when no scene runs
//     17 setNotificationNode(a when c & 1, else null)
//     18 throws out of the callback (from the points where the engine stays consistent: the
//       lifecycle calls and their callbacks, the draw, the walks, additions and removals, the
//       enumeration, outside a frame, a touch or a dispatch; and a timer, through the frame)
//     19 replaces the per-frame work of a by a callback of the program's: a->unscheduleUpdate()
//       (left out when c & 1), then a per-frame callback for a
//     20 runs the action whose stop is under way (a hook of point 18) on a
//     21 captures into render texture b (a new one the program holds, when b is none or is
//       begun already), by c % 4: 0 begin, visit a, end, and the program lets go of b; 1 begin
//       and visit a, left open (the program holds b); 2 end the capture left open last (nothing
//       else); 3 begin, visit a, end
//     22 sets particle system a to emit for 1/60, 0.1, 0.2 s or for ever by c & 3, at 1, 10, 40
//       or 400 particles a second by (c >> 2) & 3, removing itself when done when c & 16;
//       resetSystem() when c & 32
//     23 c % 4: 0 the Director's pause(), 1 its resume(), 2 a->pause(), 3 a->resume()
//     24 replaceScene(scene a) through transition 1 + b % 27 (numbered as for op 8), whose
//       incoming scene is transition 1 + (c >> 3) % 27 over a, both of duration c & 3 and turning
//       by c & 4 as for op 8
//     25 menu item a->setNormalImage, setSelectedImage or setDisabledImage by (c >> 2) % 3 (its
//       normal image given as another role is left out), of an image: by c % 4 the normal,
//       selected or disabled image of menu item b, or (3) node b itself
//   selector s: s & 7: 0 the node of the callback ("self"), 1 its parent, 2 its root (s >> 3
//     even) or grandparent (odd), 3 its parent's child (s >> 3) % n, 4 its own child (s >> 3) % n,
//     5 object (s >> 3) % count, 6 the running scene, 7 a new node (held by nothing but where it
//     is added). Only the program's own live objects are acted on.
//
// The inputs kept with the target, one step a group of hex bytes (SCENEGRAPH_FUZZ_TRACE=1 shows
// each run):
//   In corpus/SceneGraphFuzz/:
//     reset-in-incoming-scene-transition-finished-callback.bin: scene 1's
//       transition-finished callback clears itself, resets, runs a new scene; a 0.2 s fade
//       to it.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0f 00 09 00 00 02  02 08 0d 01 03
//         03 13
//     reset-in-incoming-scene-transition-finished-callback-left-set.bin: the same, the
//       callback left set.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0f 08 09 00 00 02  02 08 0d 01 03
//         03 13
//     reset-in-incoming-scene-enter-callback.bin: the same from scene 1's onEnter callback,
//       plain replaceScene.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0d 00 09 00 00 02  02 08 0d 00 00
//         03 02
//     reset-in-incoming-scene-child-enter-callback.bin: the same from the onEnter callback
//       of a child of scene 1.
//         00 06 00 00  00 06 00 00  00 00 02 00  02 10 05 00 00  03 00  01 02 0d 00 09 00 00 02
//         02 08 0d 00 00  03 02
//     reset-in-outgoing-scene-node-exit-callback.bin: the same from the onExit callback of a
//       node of the outgoing scene.
//         00 06 00 00  00 00 01 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0e 00 09 00 00 02
//         02 08 15 00 00  03 02
//     reset-in-outgoing-scene-node-exit-callback-after-fade.bin: the same at the end of a
//       0.1 s fade.
//         00 06 00 00  00 00 01 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0e 00 09 00 00 02
//         02 08 15 01 02  03 13
//     restart-in-update-after-making-the-next-scene.bin: a node's update makes a scene,
//       restarts, gives the scene a child and runs it.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 0c 00 0a 00 00 03  03 02
//     restart-in-draw-after-making-the-next-scene.bin: a node's draw makes a scene,
//       restarts, gives the scene a child and runs it.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 0b 00 0a 00 00 03  03 02
//     restart-in-touch-after-making-the-next-scene.bin: the same from a touch listener.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 14 00 0a 00 00 03  04 0d 00  03 02
//     enumerate-callback-removes-the-walked-layer.bin: a layer held by the scene only; the
//       callback for its first child removes the layer.
//         00 06 00 00  00 02 01 00  00 00 02 00  00 00 02 00  02 10 05 00 00  03 00  02 05 0d 00 00
//         01 02 16 00 00 01 00 01  02 0c 0d 00 00  03 01
//     remove-all-child-exit-callback-removes-the-emptied-layer.bin: the layer's
//       removeAllChildren; its first child's onExit callback removes the layer.
//         00 06 00 00  00 02 01 00  00 00 02 00  00 00 02 00  02 10 05 00 00  03 00  02 05 0d 00 00
//         01 02 0e 00 00 01 00 01  02 01 0d 00 01  03 01
//     remove-all-child-cleanup-removes-the-emptied-layer.bin: the same from the child's
//       cleanup.
//         00 06 00 00  00 02 01 00  00 00 02 00  00 00 02 00  02 10 05 00 00  03 00  02 05 0d 00 00
//         01 02 08 00 00 01 00 01  02 01 0d 00 01  03 01
//     childless-sprite-leaves-in-its-draw-visited-into-a-render-texture.bin: a sprite held
//       by its scene only removes itself after its draw; visited on its own into a render
//       texture.
//         00 06 00 00  00 01 01 00  00 05 00 00  02 05 0d 00 00  01 01 0b 00 00 00 00 01
//         02 0b 0d 15 00  03 00
//     childless-sprite-leaves-in-its-draw-visited-alone.bin: the same, visited outside a
//       frame.
//         00 06 00 00  00 01 01 00  00 05 00 00  02 05 0d 00 00  01 01 0b 00 00 00 00 01
//         02 0b 0d 00 00  03 00
//     piece-put-back-into-reserve-after-its-exit.bin: node 2's onExit, after the base's,
//       adds it to node 1; node 2 is removed.
//         00 06 00 00  00 00 01 00  00 00 01 00  02 10 05 00 00  03 00  01 02 03 00 02 00 0d 00
//         02 00 15 00 01  03 00
//     piece-put-back-into-its-parent-after-its-exit.bin: the same into its own parent.
//         00 06 00 00  00 00 01 00  00 00 01 00  02 10 05 00 00  03 00  01 02 03 00 02 00 01 00
//         02 00 15 00 01  03 00
//     piece-put-back-into-reserve-before-its-exit.bin: the same into node 1, before the
//       base's onExit.
//         00 06 00 00  00 00 01 00  00 00 01 00  02 10 05 00 00  03 00  01 02 02 00 02 00 0d 00
//         02 00 15 00 01  03 00
//     action-stop-stops-its-node-actions.bin: an action of 1/60 s whose stop stops its
//       node's actions.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 12 10 07 00 00 00  03 03
//     action-stop-removes-its-node.bin: the same removing its node.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 12 10 00 00 00 01  03 03
//     statistics-after-restart.bin: statistics on for two frames; restart, run the scene
//       again; two frames.
//         00 06 00 00  02 10 05 00 00  02 0f 00 00 01  03 01  02 0a 05 00 01  03 01
//     menu-item-replaces-scene-with-cross-fade.bin: a tapped menu item replaces the scene
//       through a cross fade; a sprite of the new scene leaves when it finishes.
//         00 06 00 00  00 03 01 00  00 04 02 00  00 06 00 00  00 01 04 00  02 10 05 00 00  03 00
//         01 02 18 00 08 1d 02 02  01 04 05 00 00 00 00 01  04 15 00  03 0b
//     actions-listeners-and-render-texture.bin: call actions moving a sprite, a custom
//       listener visiting it into a render texture, touches enumerating.
//         00 06 00 00  00 02 01 00  00 05 02 00  00 01 03 00  00 00 02 03  02 10 05 00 00  03 00
//         01 03 13 10 03 00 25 00  01 04 15 30 0b 1d 15 00  01 01 14 10 0c 00 00 01
//         01 03 16 08 04 00 00 fe  01 04 17 00 0d 00 00 00  02 05 25 00 00  03 02  04 0d 01
//         04 0d 03  03 01  02 00 25 00 01  03 01
//     transitions-one-after-another.bin: slide in, tiles over it, fade, then a cross fade
//       whose outgoing node moves.
//         00 06 00 00  00 06 00 00  00 06 00 00  00 00 02 00  00 01 03 00  02 10 05 00 00  03 00
//         02 08 0d 03 02  03 02  02 08 15 04 02  03 0b  02 08 05 01 01  03 0f
//         01 03 07 00 03 00 05 00  02 08 0d 02 01  03 07
//     every-kind-under-a-scene-then-emptied.bin: a node of each kind under a scene, a sprite
//       under the batch; four frames, the scene emptied without cleanup, a restart.
//         00 06 00 00  00 00 01 00  00 01 01 00  00 02 01 00  00 03 01 00  00 04 01 00  00 05 01 00
//         00 07 01 00  00 08 01 00  00 09 01 00  00 0a 01 00  00 0b 01 00  00 0c 01 00  00 0d 01 00
//         00 01 08 00  02 10 05 00 00  03 03  02 01 05 00 00  03 00  02 0a 00 00 00  03 00
//     every-transition-one-after-another.bin: two scenes replace each other through each
//       transition in turn, 1/60 s each, the turning ones both ways.
//         00 06 00 00  00 06 00 00  00 00 01 00  00 01 02 00  02 10 05 00 00  03 00  02 08 0d 01 05
//         03 02  02 08 05 02 01  03 02  02 08 0d 03 05  03 02  02 08 05 04 01  03 02
//         02 08 0d 05 05  03 02  02 08 05 06 01  03 02  02 08 0d 07 05  03 02  02 08 05 08 01
//         03 02  02 08 0d 09 05  03 02  02 08 05 0a 01  03 02  02 08 0d 0b 05  03 02
//         02 08 05 0c 01  03 02  02 08 0d 0d 05  03 02  02 08 05 0e 01  03 02  02 08 0d 0f 05
//         03 02  02 08 05 10 01  03 02  02 08 0d 11 05  03 02  02 08 05 12 01  03 02
//         02 08 0d 13 05  03 02  02 08 05 14 01  03 02  02 08 0d 15 05  03 02  02 08 05 16 01
//         03 02  02 08 0d 17 05  03 02  02 08 05 18 01  03 02  02 08 0d 19 05  03 02
//         02 08 05 1a 01  03 02  02 08 0d 1b 05  03 02
//     batch-removes-all-its-sprites-whose-exit-takes-the-batch-out.bin: a sprite batch node
//       held by its scene alone empties itself with cleanup; its sprite's onExit, after the
//       base's, takes the batch out of the scene.
//         00 06 00 00  00 07 01 00  00 01 02 00  02 10 05 00 00  02 05 0d 00 00  03 00
//         01 02 03 00 00 01 00 01  02 01 0d 00 01  03 00
//     pooled-reset-in-an-update-after-a-snapshot-into-a-render-texture.bin: a node's update
//       visits the running scene (a render texture in it draws) into a render texture, then
//       resets inside an autorelease pool of its own and runs a new scene.
//         00 06 00 00  00 05 00 00  00 05 01 00  00 00 01 00  02 10 05 00 00  02 05 05 00 00
//         02 05 15 00 00  02 05 1d 00 00  03 00  01 03 0c 00 0b 06 0d 00  01 03 0c 00 89 00 00 02
//         03 01
//     render-texture-draw-visits-an-offscreen-scene-that-lets-itself-go.bin: a render texture's
//       draw in the running scene visits on its own an off-screen scene that the program holds
//       alone, whose draw lets the program's reference go.
//         00 06 8f 00  6b 09 68 5f 6f  6e 05 5f 62  79 5f 0b 6e 0b dd dd 00  00 00 ff ff
//         05 00 09 03  0f 03 0f 00  33 c4 0a 65 05 00 78 74  ff 00 ff 05  00 01 03 0f  03 0f
//     node-carried-into-the-incoming-scene-from-its-transition-finished-callback.bin: a node
//       with an action for ever is moved without cleanup from the outgoing scene into the
//       incoming one by the incoming scene's transition-finished callback, after a 0.1 s fade.
//         00 06 00 00  00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  02 06 15 00 01
//         01 01 0f 00 03 15 00 00  02 08 0d 01 02  03 0b
//     replace-with-the-incoming-scene-of-a-running-fade.bin: replaceScene of the scene that a
//       0.2 s fade brings in, while the fade runs.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 01 03  03 03  02 08 0d 00 00
//         03 01
//     replace-with-the-incoming-scene-of-a-running-slide.bin: the same with a slide.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 03 03  03 03  02 08 0d 00 00
//         03 01
//     start-over-from-the-incoming-scene-enter-callback-during-a-fade.bin: the incoming
//       scene's onEnter callback resets and runs the scene again first, as a fade enters it.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0d 00 09 00 00 01  02 08 0d 01 02
//         03 02
//     sprite-put-back-into-its-batch-by-its-own-exit.bin: a sprite held by its batch alone is
//       removed with cleanup; its onExit, after the base's, puts it back into the batch.
//         00 06 00 00  00 07 01 00  00 01 02 00  02 10 05 00 00  03 00  02 05 15 00 00
//         01 02 03 00 02 00 01 00  02 00 15 00 01  03 00
//     sprite-added-to-a-batch-during-its-remove-all-children.bin: a batch's
//       removeAllChildren; its sprite's onExit adds another sprite to the batch.
//         00 06 00 00  00 07 01 00  00 01 02 00  00 01 00 00  02 10 05 00 00  03 00
//         01 02 03 00 02 1d 01 00  02 01 0d 00 01  03 00
//     render-texture-begun-inside-another-begun-inside-it.bin: a node visited into render
//       texture 1 inside texture 2 inside texture 1 again, then two frames.
//         00 06 00 00  00 05 00 00  00 05 00 00  00 00 01 00  02 10 05 00 00  03 00  02 0b 1d 0d 2b
//         03 01
//     child-exit-throws-during-remove-all-children.bin: a layer's removeAllChildren; its second
//       child's onExit throws after the base's.
//         00 06 00 00  00 02 01 00  00 00 02 00  00 00 02 00  02 10 05 00 00  03 00
//         01 03 03 00 12 00 00 00  02 01 0d 00 01  03 00
//     finished-action-stop-hands-it-to-another-node.bin: an action of 1/60 s whose stop runs
//       it on another node; ten frames.
//         00 06 00 00  00 00 01 00  00 00 01 00  02 10 05 00 00  03 00  01 01 12 10 14 15 00 00
//         03 09
//     update-replaces-itself-by-a-per-frame-callback-in-its-tick.bin: a node's update
//       unschedules it and schedules a per-frame callback for the node in its place.
//         00 06 00 00  00 00 01 00  02 10 05 00 00  03 00  01 01 0c 00 13 00 00 00  03 02
//     sprite-menu-item-emptied-then-tapped.bin: a menu item in a menu loses its images (all its
//       children, with cleanup), then a tap selects it.
//         00 06 00 00  00 03 01 00  00 04 02 00  02 10 05 00 00  03 00  02 01 15 00 01  03 00
//         04 15 00  03 00
//     render-texture-painted-and-dropped-in-an-update.bin: a node's update captures itself into a
//       render texture that the program holds alone, then lets go of it, before the frame's render.
//         00 06 00 00  00 00 01 00  00 05 00 00  02 10 05 00 00  03 00  01 01 0c 00 15 00 15 00
//         03 01
//     particle-system-removing-itself-when-done-held-by-its-parent-alone.bin: an emitter of 0.1 s
//       removing itself when done, held by its scene alone, leaves in its update, which goes on
//       with it.
//         00 06 00 00  00 08 01 00  02 10 05 00 00  02 16 0d 00 19  02 05 0d 00 00  03 1f  03 1f
//     particle-system-removing-itself-when-done-stops-with-no-particle.bin: an emitter of 1/60 s at
//       a particle a second, removing itself when done, stops before its first particle.
//         00 06 00 00  00 08 01 00  02 10 05 00 00  02 16 0d 00 10  03 05
//     timer-removes-its-node-held-by-its-parent-alone.bin: a node held by its scene alone is
//       removed with cleanup by its own timer, whose callback works on it after.
//         00 06 00 00  00 00 01 00  01 01 24 00 00 00 00 01  02 05 0d 00 00  02 10 05 00 00  03 02
//     node-added-to-a-second-parent.bin: a child of node 1 is added to node 2.
//         00 06 00 00  00 00 01 00  00 00 01 00  00 00 02 00  02 10 05 00 00  03 00  02 02 1d 15 00
//         03 00
//     node-added-again-to-its-own-parent.bin: the same, to node 1 again.
//         00 06 00 00  00 00 01 00  00 00 01 00  00 00 02 00  02 10 05 00 00  03 00  02 02 1d 0d 00
//         03 00
//     menu-item-given-the-normal-image-of-another-item.bin: a menu item is given the normal image
//       of another item of its menu.
//         00 06 00 00  00 03 01 00  00 04 02 00  00 04 02 00  02 10 05 00 00  03 00  02 19 15 1d 00
//         03 00
//     fade-to-a-slide-to-a-scene.bin: replaceScene of a fade of 0.2 s whose incoming scene is a
//       slide of 0.2 s to scene 1.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 18 0d 00 13  03 1f  03 1f
//     fade-asked-for-by-a-timer-during-a-longer-fade.bin: during a fade of 0.2 s to scene 1, a
//       timer of 0.1 s of a node of scene 1 asks for a fade of 0.2 s to scene 2; the first fade
//       ends inside the second.
//         00 06 00 00  00 06 00 00  00 06 00 00  00 00 02 00  01 03 24 20 08 15 01 03
//         02 10 05 00 00  03 00  02 08 0d 01 03  03 1f  03 1f
//     fade-asked-for-by-an-update-during-a-longer-fade.bin: the same from the node's seventh
//       update.
//         00 06 00 00  00 06 00 00  00 06 00 00  00 00 02 00  01 03 0c 06 08 15 01 03
//         02 10 05 00 00  03 00  02 08 0d 01 03  03 1f  03 1f
//     fade-asked-for-by-the-outgoing-scenes-exit-start-callback-as-a-shorter-fade-starts.bin: as a
//       fade of 0.1 s to scene 1 starts, scene 0's onExitTransitionDidStart callback asks for a
//       fade of 0.2 s to scene 2.
//         00 06 00 00  00 06 00 00  00 06 00 00  01 00 10 00 08 15 01 03  02 10 05 00 00  03 00
//         02 08 0d 01 02  03 1f  03 1f
//     timer-takes-itself-off-then-throws.bin: a node's timer takes itself off, then its callback
//       throws.
//         00 06 00 00  00 00 01 00  01 01 24 40 12 00 00 00  02 10 05 00 00  03 02
//     timer-throws-then-its-node-is-removed-with-cleanup.bin: a node's timer throws; the node is
//       then removed with cleanup.
//         00 06 00 00  00 00 01 00  01 01 24 00 12 00 00 00  02 10 05 00 00  03 02  02 00 0d 00 01
//         03 00
//     capture-begun-in-an-update-and-never-ended.bin: a node's update begins a capture into a new
//       render texture and leaves it open.
//         00 06 00 00  00 00 01 00  01 01 0c 00 15 00 07 01  02 10 05 00 00  03 02
//     capture-begun-in-an-update-and-ended-in-the-next.bin: the same, ended by the node's next
//       update.
//         00 06 00 00  00 00 01 00  01 01 0c 00 15 00 07 01  01 01 0c 01 15 00 00 02
//         02 10 05 00 00  03 02
//     fade-with-the-director-paused-and-resumed-midway.bin: the Director pauses for twelve frames
//       during a fade of 0.1 s, then resumes.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 01 02  03 02  02 17 00 00 00
//         03 0b  02 17 00 00 01  03 13
//     outgoing-scene-paused-during-a-slide-then-resumed.bin: the outgoing scene of a slide of 0.1 s
//       is paused for 24 frames, then resumed; the slide then ends.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 03 02  03 01  02 17 05 00 02
//         03 17  02 17 05 00 03  03 13
//     slide-asked-for-by-a-timer.bin: a timer of 0.1 s of a node of the running scene asks for a
//       slide of 1/60 s.
//         00 06 00 00  00 06 00 00  00 00 01 00  01 02 24 20 08 0d 03 01  02 10 05 00 00  03 13
//     two-timers-of-a-node-the-first-takes-itself-off.bin: both timers of a node fire on every
//       tick; the first takes itself off as it fires.
//         00 06 00 00  00 00 01 00  00 00 01 00  01 01 24 48 04 15 00 03  01 01 24 88 04 15 00 fe
//         02 10 05 00 00  03 05
//     node-paused-with-its-timer-and-action-then-resumed.bin: a node with a timer and an action for
//       ever is paused for ten frames, then resumed.
//         00 06 00 00  00 00 01 00  00 00 01 00  01 01 24 18 04 15 00 03  02 10 05 00 00
//         02 06 0d 00 0d  03 01  02 17 0d 00 02  03 09  02 17 0d 00 03  03 09
//     render-texture-painted-in-an-update-and-kept.bin: a node's update captures itself, every
//       frame, into a render texture the program holds.
//         00 06 00 00  00 00 01 00  00 05 00 00  02 10 05 00 00  03 00  01 01 0c 08 15 00 15 03
//         03 02
//     capture-begun-and-ended-between-frames.bin: a capture begun outside a frame is left open, and
//       ended by the next step.
//         00 06 00 00  00 00 01 00  00 05 00 00  02 10 05 00 00  03 00  02 15 0d 15 01
//         02 15 00 00 02  03 01
//     particle-system-stopped-then-started-again.bin: an emitter of 1/60 s stops, then is set to
//       0.2 s at 40 particles a second and started again.
//         00 06 00 00  00 08 01 00  02 10 05 00 00  02 16 0d 00 00  03 05  02 16 0d 00 2a  03 13
//     particle-system-removing-itself-when-done-held-by-the-program.bin: an emitter of 0.1 s
//       removing itself when done, also held by the program, leaves its scene once its last
//       particle dies.
//         00 06 00 00  00 08 01 00  02 10 05 00 00  02 16 0d 00 19  03 1f  03 07
//     menu-item-given-a-parentless-sprite-as-its-normal-image.bin: a menu item of a menu is given a
//       parentless sprite as its normal image, then tapped.
//         00 06 00 00  00 03 01 00  00 04 02 00  00 01 00 00  02 10 05 00 00  03 00  02 19 15 1d 03
//         03 00  04 15 00  03 00
//     menu-item-given-parentless-sprites-as-its-selected-and-disabled-images.bin: the same with
//       one sprite as its selected image, another as its disabled image, then tapped.
//         00 06 00 00  00 03 01 00  00 04 02 00  00 01 00 00  00 01 00 00  02 10 05 00 00  03 00
//         02 19 15 1d 07  03 00  02 19 15 25 0b  03 00  04 15 00  03 00
//     slide-asked-for-by-the-outgoing-scenes-cleanup-in-a-plain-switch.bin: as a plain
//       replacement switches from scene 0 to scene 1, scene 0's cleanup, before the base's, asks
//       for a slide of 0 s to scene 2, which runs from the next frame on.
//         00 06 00 00  00 06 00 00  00 06 00 00  01 00 08 00 08 15 03 00  02 10 05 00 00  03 00
//         02 08 0d 00 02  03 1f
//     slide-asked-for-by-the-outgoing-scenes-exit-as-a-fade-hands-over.bin: the same from scene
//       0's onExit, after the base's, as a fade of 0.1 s to scene 1 hands over.
//         00 06 00 00  00 06 00 00  00 06 00 00  01 00 03 00 08 15 03 00  02 10 05 00 00  03 00
//         02 08 0d 01 02  03 1f
//   In regressions/SceneGraphFuzz/:
//     fade-to-a-scene-running-under-a-replaced-transition.bin: fades 0 to 1, then to 2 while
//       the first runs, then back to 0, which still runs under the first.
//         00 06 00 00  00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 01 03  03 01
//         02 08 15 01 03  03 01  02 08 05 01 03  03 01
//     reset-after-a-fade-finished-before-it-hands-over.bin: a fade of 1/60 s; reset in the
//       frame after it finished, before the switch.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 01 01  03 03  02 09 00 00 00
//     replace-after-a-fade-finished-before-it-hands-over.bin: the same with replaceScene.
//         00 06 00 00  00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 01 01  03 02
//         02 08 15 00 00  03 01
//     fade-from-incoming-scene-transition-finished-callback.bin: at the end of a fade to
//       scene 1, its transition-finished callback fades back to scene 0.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0f 00 08 05 01 01  02 08 0d 01 01
//         03 09
//     replace-running-scene-with-itself-then-another.bin: replaceScene of the running scene,
//       then of scene 1, before the next frame.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 06 00 00  02 08 0d 00 00  03 00
//     put-back-from-enter-override-before-base.bin: node 1's onEnter, before the base's,
//       takes it out and puts it back into its entering parent.
//         00 06 00 00  00 00 01 00  01 01 00 00 03 00 00 02  02 10 05 00 00  03 00
//     transition-finished-override-removes-its-node-before-base.bin: node 1's
//       onEnterTransitionDidFinish, before the base's, takes it out; its child is told next.
//         00 06 00 00  00 00 01 00  00 00 02 00  01 01 04 00 00 00 00 00  02 10 05 00 00  03 00
//     remove-all-child-exit-override-removes-the-emptied-layer.bin: removeAllChildren of a
//       layer; its first child's onExit, before the base's, removes the layer.
//         00 06 00 00  00 02 01 00  00 00 02 00  00 00 02 00  02 10 05 00 00  03 00  02 05 0d 00 00
//         01 02 02 00 00 01 00 01  02 01 0d 00 01  03 01
//     scene-emptied-without-cleanup-then-emptied.bin: a scene's
//       removeAllChildrenWithCleanup(false), then its removeAllChildren.
//         00 06 00 00  02 01 05 00 00  02 01 05 00 01
//     restart-in-incoming-scene-enter-callback-during-fade.bin: scene 1's onEnter callback
//       restarts while the fade to it enters.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  01 01 0d 00 0a 00 00 00  02 08 0d 01 02
//         03 01
//     transition-after-a-bare-reset-stands-still.bin: a reset, a new scene run, then a fade of
//       1/60 s from it: no action steps until a restart, and the fade stands still.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 09 00 00 02  03 00  02 08 0d 01 01
//         03 1f
//     plain-oriented-transition-runs-until-replaced.bin: a plain oriented transition of 1/60 s,
//       which nothing finishes, for 32 frames.
//         00 06 00 00  00 06 00 00  02 10 05 00 00  03 00  02 08 0d 1b 01  03 1f
//     sprite-removed-again-by-its-own-exit-from-its-batch.bin: a sprite held by its batch alone
//       is removed with cleanup; its onExit, after the base's, asks for its removal again.
//         00 06 00 00  00 07 01 00  00 01 02 00  02 10 05 00 00  03 00  02 05 15 00 00
//         01 02 03 00 00 00 00 01  02 00 15 00 01  03 00
//     sprite-removed-again-by-its-own-exit-as-its-batch-is-emptied.bin: the same in the batch's
//       removeAllChildren.
//         00 06 00 00  00 07 01 00  00 01 02 00  02 10 05 00 00  03 00  02 05 15 00 00
//         01 02 03 00 00 00 00 01  02 01 0d 00 01  03 00
//   Found by the fuzzer itself (longer programs; SCENEGRAPH_FUZZ_TRACE=1 prints them):
//     restart-from-first-scene-enter-override-before-base.bin: the first scene's onEnter,
//       before the base's, restarts.
//     restart-from-incoming-scene-enter-override-before-base-under-a-transition.bin: the same
//       from the incoming scene of a transition.
//     restart-from-transition-enter-override-before-base.bin: the same from the transition's
//       own onEnter.
//     put-back-before-its-exit-keeps-its-children-in-one-entry.bin: node 2's onExit, before the
//       base's, puts it back into its parent; its child hears its transition end once an entry.
//     added-child-entry-takes-its-new-parent-out.bin: a child's onEnter callback, as it is put
//       back, empties the scene, its new parent with it.
//     render-texture-drawn-inside-its-own-capture-from-its-draw.bin: a drawing render texture's
//       draw visits the tree it is in, so that it draws itself inside its own capture.
//     update-visits-the-transition-that-the-frame-switches-out.bin: an action's update visits
//       a tile transition into the frame, which the same frame's switch then lets go.
//     pending-outgoing-scene-of-a-running-fade-replaced-again.bin: while a fade runs, the
//       scene it leaves is asked for again, then another scene before the next frame.
//     update-visits-a-cross-fade-whose-exit-takes-its-layer-out.bin: an action's update visits
//       a cross fade into the frame; at its end the fade's exit takes its layer out before the
//       render.
//     transition-to-the-entering-scene-from-the-outgoing-scenes-exit-start.bin: the outgoing
//       scene's onExitTransitionDidStart, before the base's, asks for a transition to the scene
//       that the starting transition is about to enter.
//     fade-of-one-frame-runs-to-its-end.bin, slide-runs-to-its-end.bin: a transition that ends
//       (its incoming scene hears so only after the outgoing scene's cleanup).
//     listener-visits-a-sprite-into-its-render-texture-inside-itself.bin: a custom listener
//       visits a render texture's sprite into the texture inside itself; the sprite moves later.
//     render-texture-draw-visits-itself-into-itself-inside-itself.bin: a render texture's draw
//       visits it into itself inside itself.
//     reset-from-the-incoming-scene-enter-callback-during-a-slide.bin: the incoming scene's
//       onEnter callback resets and runs a new scene while a slide enters it; it comes back
//       later by a plain replacement.
//     per-frame-callback-replaces-another-nodes-per-frame-work-in-its-tick.bin: a per-frame
//       callback replaces, in its tick, the per-frame work of another node, every tick.
//     label-emptied-in-its-visit-draws-its-freed-text-sprite.bin: a label's visit, before the
//       base's, removes all its children (inside a pool of its own), its text sprite among them.
//     transition-asked-for-by-the-outgoing-scenes-exit-in-a-plain-switch.bin: as the running
//       scene leaves in a plain replacement, a node's onExit asks for a jump zoom to the same
//       incoming scene; the transition, whose outgoing scene has left, hands over at once.
//     node-grid-draw-visits-itself-into-the-frame.bin: a node grid with its grid action on,
//       whose draw visits it again into the frame, inside its own capture.
//     slide-of-one-frame-after-an-action-of-the-outgoing-scene-leaves-its-scene-moved.bin: the
//       outgoing scene runs an action of its own, so the slide's action on it (which finishes
//       the slide) steps before the one on the incoming scene, in the same frame.
//     render-texture-made-painted-and-let-go-between-frames.bin: a render texture made by a
//       capture outside a frame, held by the program and the autorelease pool alone, goes with
//       the pool while what the capture queued waits for the next render.
//     label-added-to-another-node-while-it-has-a-parent.bin: an addition of a label that has a
//       parent to another node.
//     capture-left-open-between-frames-before-a-restart.bin: a capture into a render texture,
//       begun outside a frame, is left open; after a restart the frames draw into it.
//     timer-removes-its-node-then-its-callback-works-on-it.bin: a node's timer removes the node,
//       held by its parent alone, with cleanup; the timer's callback then works on it.

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/SplitCols.h"
#include "engine/actions/TransitionCrossFade.h"
#include "engine/actions/TransitionFade.h"
#include "engine/actions/TransitionFadeBL.h"
#include "engine/actions/TransitionFadeDown.h"
#include "engine/actions/TransitionFadeTR.h"
#include "engine/actions/TransitionFadeUp.h"
#include "engine/actions/TransitionFlipAngular.h"
#include "engine/actions/TransitionFlipX.h"
#include "engine/actions/TransitionFlipY.h"
#include "engine/actions/TransitionJumpZoom.h"
#include "engine/actions/TransitionMoveInB.h"
#include "engine/actions/TransitionMoveInL.h"
#include "engine/actions/TransitionMoveInR.h"
#include "engine/actions/TransitionMoveInT.h"
#include "engine/actions/TransitionRotoZoom.h"
#include "engine/actions/TransitionScene.h"
#include "engine/actions/TransitionSceneOriented.h"
#include "engine/actions/TransitionShrinkGrow.h"
#include "engine/actions/TransitionSlideInB.h"
#include "engine/actions/TransitionSlideInL.h"
#include "engine/actions/TransitionSlideInR.h"
#include "engine/actions/TransitionSlideInT.h"
#include "engine/actions/TransitionSplitCols.h"
#include "engine/actions/TransitionSplitRows.h"
#include "engine/actions/TransitionTurnOffTiles.h"
#include "engine/actions/TransitionZoomFlipAngular.h"
#include "engine/actions/TransitionZoomFlipX.h"
#include "engine/actions/TransitionZoomFlipY.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeGrid.h"
#include "engine/scene/ParticleBatchNode.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/app/Clock.h"
#include "tests/support/GLTestContext.h"

namespace {

using namespace engine;

constexpr int kViewSize = 64;
constexpr std::size_t kMaxSteps = 64;
constexpr std::size_t kMaxObjects = 24;
constexpr std::size_t kMaxHooks = 48;
constexpr int kMaxFrames = 200;
// Calls fired by callbacks in one program: a callback that sets off another forever is the
// program's loop, not the engine's.
constexpr int kMaxFirings = 256;
constexpr float kDurations[] = {0.0f, 1.0f / 60, 0.1f, 0.2f};
// The frames of the Director's time a transition may run beyond its duration: its first step,
// the step of its timer that hands over, and the frame's switch, with room to spare.
constexpr int kTransitionFramesOver = 10;

enum class Kind {
    Node,
    Sprite,
    Layer,
    Menu,
    MenuItem,
    RenderTexture,
    Scene,
    SpriteBatch,
    Particles,
    ParticleBatch,
    MotionStreak,
    Label,
    NodeGrid,
    Camera,
    Transition
};
// The kinds a MAKE step makes: all but the transitions, which a replacement makes.
constexpr int kMadeKinds = static_cast<int>(Kind::Transition);
const char* const kKindNames[] = {"node",      "sprite",         "layer",         "menu",
                                  "menu item", "render texture", "scene",         "sprite batch",
                                  "particles", "particle batch", "motion streak", "label",
                                  "node grid", "camera",         "transition"};

enum Point : int {
    kEnterBefore,
    kEnterAfter,
    kExitBefore,
    kExitAfter,
    kFinishBefore,
    kFinishAfter,
    kExitStartBefore,
    kExitStartAfter,
    kCleanupBefore,
    kCleanupAfter,
    kDrawBefore,
    kDrawAfter,
    kUpdate,
    kOnEnterCallback,
    kOnExitCallback,
    kOnFinishCallback,
    kOnExitStartCallback,
    kActionUpdate,
    kActionStop,
    kCallFunc,
    kTouch,
    kCustom,
    kEnumerate,
    kDestructor,
    kActivate,
    kPerFrame,
    kAddBefore,
    kAddAfter,
    kRemoveChildBefore,
    kRemoveChildAfter,
    kRemoveAllBefore,
    kRemoveAllAfter,
    kVisitBefore,
    kVisitAfter,
    kSortBefore,
    kSortAfter,
    kTimer,
    kPointCount
};
const char* const kPointNames[] = {"onEnter before base",
                                   "onEnter after base",
                                   "onExit before base",
                                   "onExit after base",
                                   "onEnterTransitionDidFinish before base",
                                   "onEnterTransitionDidFinish after base",
                                   "onExitTransitionDidStart before base",
                                   "onExitTransitionDidStart after base",
                                   "cleanup before base",
                                   "cleanup after base",
                                   "draw before base",
                                   "draw after base",
                                   "scheduled update",
                                   "onEnter callback",
                                   "onExit callback",
                                   "onEnterTransitionDidFinish callback",
                                   "onExitTransitionDidStart callback",
                                   "action update",
                                   "action stop",
                                   "call action",
                                   "touch listener",
                                   "custom listener",
                                   "enumerateChildren callback",
                                   "destructor",
                                   "menu item activation",
                                   "per-frame callback",
                                   "addChild before base",
                                   "addChild after base",
                                   "removeChild before base",
                                   "removeChild after base",
                                   "removeAllChildren before base",
                                   "removeAllChildren after base",
                                   "visit before base",
                                   "visit after base",
                                   "sortAllChildren before base",
                                   "sortAllChildren after base",
                                   "timer"};

// Whether a callback at the point may throw out of the engine: the lifecycle calls, the walks
// and their callbacks, which promise to stay consistent when a call throws through them, and a
// timer, after whose throw the scheduler holds what it held before the tick. The rest of the
// frame loop, the dispatcher, the action manager and destructors make no such promise.
bool throwsAt(Point point) {
    return point <= kDrawAfter || (point >= kOnEnterCallback && point <= kOnExitStartCallback) ||
           point == kEnumerate || (point >= kAddBefore && point < kPointCount);
}

// Whether a callback at the point runs inside the scheduler's tick of a frame (or right after
// it, the after-update event), before the frame switches scenes.
bool inTick(Point point, int extra) {
    switch (point) {
        case kUpdate:
        case kPerFrame:
        case kTimer:
        case kActionUpdate:
        case kCallFunc:
            return true;
        case kCustom:
            return (extra & 3) == 1;
        default:
            return false;
    }
}

enum OpCode : int {
    kRemove,
    kRemoveAll,
    kAdd,
    kMove,
    kReorder,
    kRelease,
    kRunAction,
    kStopActions,
    kReplace,
    kReset,
    kRestart,
    kVisit,
    kEnumerateOp,
    kDispatch,
    kSchedule,
    kStats,
    kRunFirst,
    kNotify,
    kThrow,
    kPerFrameOp,
    kHandOver,
    kCapture,
    kEmitter,
    kPause,
    kReplaceNested,
    kSetImage,
    kOpCount
};
const char* const kOpNames[] = {
    "remove",   "removeAll", "add",       "move",     "reorder",
    "release",  "runAction", "stopAll",   "replace",  "reset",
    "restart",  "visit",     "enumerate", "dispatch", "schedule",
    "stats",    "runFirst",  "notify",    "throw",    "perFrame",
    "handOver", "capture",   "emitter",   "pause",    "replace through nested",
    "setImage"};

const char* const kCustomEvents[] = {"fuzz", Director::EVENT_AFTER_UPDATE,
                                     Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW};

struct Op {
    int code = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    // Made inside an autorelease pool the program pushes around it.
    bool pooled = false;
};

struct Hook {
    int object = -1;
    Point point = kEnterBefore;
    int skip = 0;
    bool repeat = false;
    int extra = 0;
    Op op;
    int calls = 0;
    bool active = false;
};

// What a callback throws out of the engine; the program catches it at the end of its step.
struct Thrown {};

// Runs a function at the end of its scope, also when a callback throws through it.
template <class Function>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Function function) : _function(std::move(function)) {}
    ~AtScopeEnd() { _function(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Function _function;
};

// What a probe tells the run about itself; a probe's own fields are read only while it lives.
class Tracked {
public:
    // Whether the node's parent is stepping it out (its exit and cleanup under way).
    virtual bool leaving() const = 0;
    // One of the node's two timer callbacks, as a selector to schedule.
    virtual ScheduleSelector timer(bool second) const = 0;

protected:
    ~Tracked() = default;
};

struct Record {
    Kind kind = Kind::Node;
    std::string label;
    Node* node = nullptr;
    Tracked* tracked = nullptr;
    bool alive = false;
    // The program's own reference, for objects it made in a MAKE step.
    RefPtr<Node> held;
    bool entered = false;
    bool finished = false;
    int cleanups = 0;
    // The number of the last removal without cleanup that took the node, or an ancestor of it,
    // out of the tree (0: none).
    int takenOutWithoutCleanup = 0;
    // How many begins of this render texture a visit has open.
    int begun = 0;
    // The node's transform as it was made: where a scene is at rest.
    Mat4 rest;
    // The numbers of the schedules of the node's per-frame work: the last that scheduled its
    // update, and the last one before the program's last unscheduleUpdate of it (0: none).
    unsigned updateScheduled = 0;
    unsigned unscheduledUpTo = 0;
    // Set when the transition this scene enters with cleaned its outgoing scene up before the
    // scene heard that the transition finished.
    bool outgoingCleanedFirst = false;
    // Set for a transition whose outgoing scene had left when it entered (asked for while that
    // scene left): it never enters that scene again, and hands over at once.
    bool outgoingLeftFirst = false;
    // Set for a scene or transition that the program paused, stopped the actions of or emptied
    // since it last entered: a transition's timeline that runs on it may stand still for good.
    bool stalled = false;
    // Render commands of a capture into this render texture, which the program let go after it,
    // that the render has not drawn yet.
    int paintsUndrawn = 0;
};

// A callback under way: a cleanup call of a node (numbered), or a call fired by a hook.
struct Frame {
    bool cleanup;
    std::uint64_t number;
};

class Run;
Run* s_run = nullptr;

// The byte stream of the program; a missing byte reads as 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    bool done() const { return _at >= _size; }
    std::uint8_t next() { return _at < _size ? _data[_at++] : 0; }

    // An op's four bytes: code (pooled when its high bit is set), a, b, c.
    Op op() {
        Op read;
        const std::uint8_t code = next();
        read.code = (code & 0x7f) % kOpCount;
        read.pooled = (code & 0x80) != 0;
        read.a = next();
        read.b = next();
        read.c = next();
        return read;
    }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// One program's objects, callbacks and checks.
class Run {
public:
    explicit Run(GLuint screen) : _screen(screen) {
        _records.reserve(kMaxObjects);
        _hooks.reserve(kMaxHooks);
        const char* trace = std::getenv("SCENEGRAPH_FUZZ_TRACE");
        _trace = trace != nullptr && *trace != '\0' && *trace != '0';
    }

    void execute(Reader& reader);
    void finish();

    // ---- told by the probes ----

    void transitionEntering(int index, bool outgoingRuns) {
        _records[index].outgoingLeftFirst = !outgoingRuns;
    }
    void entered(int index) {
        Record& record = _records[index];
        if (record.entered && !_threw) {
            failWith("onEnter of %s, which has entered and not exited", record.label.c_str());
        }
        record.entered = true;
        record.finished = false;
        record.outgoingCleanedFirst = false;
        // An entry resumes the node, and what a transition runs on it from now on is new.
        record.stalled = false;
    }
    void exited(int index) {
        Record& record = _records[index];
        if (!record.entered && !_threw) {
            failWith("onExit of %s, which has not entered", record.label.c_str());
        }
        record.entered = false;
        record.outgoingCleanedFirst = false;
    }
    void transitionFinished(int index) {
        Record& record = _records[index];
        if (!_threw) {
            if (!record.entered) {
                failWith("onEnterTransitionDidFinish of %s, which has not entered",
                         record.label.c_str());
            }
            if (record.finished) {
                failWith("onEnterTransitionDidFinish of %s twice in one entry",
                         record.label.c_str());
            }
            if (record.outgoingCleanedFirst) {
                failWith(
                    "%s hears that its transition finished after the outgoing scene was cleaned "
                    "up: what it carries over without cleanup has lost its actions and schedules",
                    record.label.c_str());
            }
        }
        record.finished = true;
    }
    // A transition's cleanup is over: when it handed its incoming scene over and cleaned its
    // outgoing scene up, the incoming scene must have heard already that the transition finished.
    void transitionCleanedUp(int in, int out, int outCleanups, bool handedOver) {
        if (handedOver && live(in) && live(out) && _records[out].cleanups > outCleanups &&
            _records[in].entered && !_records[in].finished) {
            _records[in].outgoingCleanedFirst = true;
        }
    }
    int cleanups(int index) const { return live(index) ? _records[index].cleanups : 0; }
    void cleanupBegins(int index) {
        ++_records[index].cleanups;
        // Called straight from a cleanup under way (its walk over the children, or a
        // transition's over its scenes): that call reaches each node once.
        if (!_frames.empty() && _frames.back().cleanup &&
            !_cleanedInWalk.emplace(_frames.back().number, index).second && !_threw) {
            failWith("cleanup reaches %s twice in one cleanup call", label(index));
        }
        _frames.push_back(Frame{true, ++_cleanupCalls});
    }
    void cleanupEnds() { _frames.pop_back(); }
    void destroyed(int index) {
        Record& record = _records[index];
        // What runs is held by the tree it runs in; a node leaves it through its exit.
        if (record.entered && !_threw) {
            failWith("%s is freed while it has entered", record.label.c_str());
        }
        // What a capture queued lives in the render texture: it stays until the render drew it.
        if (record.paintsUndrawn > 0 && !_tearingDown) {
            failWith("%s, let go after a capture into it, is freed before the render drew it",
                     record.label.c_str());
        }
        record.alive = false;
        _live.erase(record.node);
        record.node = nullptr;
        record.tracked = nullptr;
        trace("  freed %s", record.label.c_str());
        // Nothing may throw out of a destructor.
        ++_throwBarriers;
        const AtScopeEnd lift([this] { --_throwBarriers; });
        firePoint(index, kDestructor);
    }
    void actionMade() { ++_liveActions; }
    void actionFreed() { --_liveActions; }
    // The engine or the program scheduled the node's update.
    void updateScheduled(int index) { _records[index].updateScheduled = ++_schedules; }
    // The node's update runs: the program has not replaced it since it was scheduled.
    void updated(int index) {
        const Record& record = _records[index];
        if (record.unscheduledUpTo != 0 && record.updateScheduled <= record.unscheduledUpTo) {
            failWith("the update of %s runs after the program replaced it: the last schedule wins",
                     record.label.c_str());
        }
    }
    // A per-frame callback of the program's, scheduled as number schedule, runs.
    void perFrame(int index, unsigned schedule) {
        if (!live(index)) {
            failWith("a per-frame callback runs after its node %s was freed", label(index));
        }
        if (schedule <= _records[index].unscheduledUpTo) {
            failWith(
                "a per-frame callback of %s runs after the program replaced it: the last "
                "schedule wins",
                label(index));
        }
        firePoint(index, kPerFrame);
    }
    // A timer of the node fires the hooks of that timer, each taking the timer off first when
    // it asks to. The frame does not keep a throw from leaving through the scheduler.
    void timerFired(int index, bool second);
    // An emitter's update is over: one that was done before it (removing itself when done,
    // inactive, with no particle) has left its parent.
    void emitterStepped(int index, bool done, bool stillUnder) {
        if (done && stillUnder && !_threw) {
            failWith(
                "%s, removing itself when done, inactive and with no particle, is still under its "
                "parent after its update",
                label(index));
        }
    }
    // A probe action's stop fires its hook: a hand-over asked for by it runs the action again.
    void stopping(Action* action, int hook, int self) {
        _stopping.push_back(action);
        const AtScopeEnd done([this] { _stopping.pop_back(); });
        fire(hook, self);
    }
    // The screen's texture of the kinds that draw one: two white pixels' worth.
    Texture2D* texture() {
        if (_texture == nullptr) {
            const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255};
            _texture = RefPtr<Texture2D>::adopt(new Texture2D());
            _texture->initWithData(white, sizeof white, Texture2D::PixelFormat::RGBA8888, 2, 2,
                                   Size(2, 2));
        }
        return _texture.get();
    }

    // Fires every hook at a point of the object's own.
    void firePoint(int index, Point point) {
        for (std::size_t i = 0; i < _hooks.size(); ++i) {
            if (_hooks[i].object == index && _hooks[i].point == point) {
                fire(static_cast<int>(i), index);
            }
        }
    }
    // Whether the hook will fire at its next call: the one-shot callbacks clear themselves then.
    bool lastFiring(int id) const {
        const Hook& hook = _hooks[id];
        return !hook.active && !hook.repeat && hook.calls == hook.skip;
    }
    // Whether the hook's next call counts: none while tearing down, while the hook's own call
    // is under way, or once the program has made all the calls it may.
    bool counts(int id) const {
        return !_tearingDown && !_hooks[id].active && _firings < kMaxFirings;
    }
    bool firesNext(int id) const {
        const Hook& hook = _hooks[id];
        return counts(id) && (hook.calls == hook.skip || (hook.calls > hook.skip && hook.repeat));
    }
    void fire(int id, int self);
    int track(const Node* node) const {
        const auto found = _live.find(node);
        return found == _live.end() ? -1 : found->second;
    }
    bool live(int index) const { return index >= 0 && _records[index].alive; }
    Node* node(int index) const { return live(index) ? _records[index].node : nullptr; }
    const char* label(int index) const {
        return index >= 0 ? _records[index].label.c_str() : "none";
    }

    void trace(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!_trace) {
            return;
        }
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }
    [[noreturn]] void failWith(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::string message = text;
        message += _tearingDown ? " (at the end)" : " (step " + std::to_string(_step) + ")";
        fuzz::fail(message.c_str());
    }

private:
    int make(Kind kind, bool held, int transition = 0, float duration = 0, Scene* in = nullptr,
             int orientation = 0);
    void addHook(Reader& reader);
    void perform(const Op& op, int self);
    void performUnpooled(const Op& op, int self);
    void remove(const Op& op, int self);
    void add(const Op& op, int self);
    void visit(const Op& op, int self);
    void capture(const Op& op, int self);
    void setImage(const Op& op, int self);
    // Replaces the running scene with scene a, through the transition of kind `transition`
    // (none for 0), whose incoming scene is a transition of kind `inner` over a when inner is
    // not 0.
    void replace(const Op& op, int self, int transition, int inner);
    // The program asks for the scene to run (-1: none), or for a reset; what the last such call
    // asks for runs once no transition runs.
    void asked(int scene);
    void runFirstMade();
    // The program paused, stopped the actions of or emptied the node.
    void stall(int index) {
        if (_records[index].kind == Kind::Scene || _records[index].kind == Kind::Transition) {
            _records[index].stalled = true;
        }
    }
    int select(std::uint8_t selector, int self);
    Action* makeAction(bool forever, float duration, int hook = -1, Point point = kActionUpdate);
    void resetOrRestart(bool restart, const Op& op, int self);
    void frames(int count);
    void touch(std::uint8_t target, std::uint8_t phase);
    void check();
    // After a frame: the scene last asked for runs once no transition does, and a transition
    // ends in its time.
    void checkScenes(bool ticked);
    // Whether the event dispatcher dispatches: a custom event reaches a listener of its own.
    bool inputOn();
    void checkAtRest();
    void checkBatch(int index);
    std::string describe(const Op& op) const;
    // The tracked nodes of the subtree of the node (itself first).
    std::vector<int> subtree(Node* root) const;
    // Whether the parent takes the child by the rules of its class.
    bool takes(Node* parent, Node* child) const;
    // Whether the node has a parent it stays with: not one whose removal is under way, nor one
    // that left in its parent's removal of all children under way. Nothing takes such a node.
    bool hasParent(Node* node) const {
        const int index = track(node);
        return node->getParent() != nullptr && (index < 0 || !_records[index].tracked->leaving());
    }
    // The number of actions of every tracked node in the subtrees, to be found again after a
    // removal without cleanup.
    std::vector<std::pair<int, int>> actionsOf(const std::vector<Node*>& roots) const;
    void checkActionsKept(const std::vector<std::pair<int, int>>& before, int firings);

    const GLuint _screen;
    std::vector<Record> _records;
    std::vector<Hook> _hooks;
    std::unordered_map<const Node*, int> _live;
    std::vector<Frame> _frames;
    std::set<std::pair<std::uint64_t, int>> _cleanedInWalk;
    std::uint64_t _cleanupCalls = 0;
    std::vector<std::intptr_t> _touches;
    std::intptr_t _nextTouch = 1;
    int _liveActions = 0;
    int _firings = 0;
    // Removals made so far, numbered from 1.
    int _removals = 0;
    int _frameCount = 0;
    int _resets = 0;
    unsigned _schedules = 0;
    // The point of the hook firing now, and the actions whose stop is under way.
    Point _firingPoint = kPointCount;
    std::vector<Action*> _stopping;
    // While above 0, no callback throws: a dispatch or a destructor is under way.
    int _throwBarriers = 0;
    // Set while a frame is drawn: only a timer's callback throws then.
    bool _inFrame = false;
    int _timerCalls = 0;
    // Callbacks under way inside the scheduler's tick, which comes before the frame's scene
    // switch; a scene asked for in a frame outside them may run only from the next frame on.
    int _tickCalls = 0;
    bool _lateAsk = false;
    // The scene the program asked for last (-1: none), through any transitions to it, and how
    // many asks (scenes and resets) the program made.
    int _lastAsked = -1;
    int _asks = 0;
    // Set by a bare reset of the Director, which stops the stepping of actions until a restart:
    // a transition's timeline then stands still.
    bool _actionsStopped = false;
    // The transition that runs, the incoming scene it hands over to, how many frames of the
    // Director's time it has run and how many it may.
    int _timedTransition = -1;
    int _timedInScene = -1;
    int _transitionFrames = 0;
    int _transitionBudget = 0;
    // The captures the program left open, last last, with their render textures held.
    std::vector<std::pair<int, RefPtr<Node>>> _openCaptures;
    // Commands queued after a capture whose render texture the program let go: the render
    // reaches each once it drew the capture.
    std::deque<CustomCommand> _markers;
    // Set once a callback threw out of the engine: the lifecycle calls it cut short leave the
    // nodes' turns as they were, so from then on only what must hold after a throw is checked
    // (parents and children agree, batches draw their sprites, nothing is freed early, nothing
    // leaks, the screen is drawn).
    bool _threw = false;
    RefPtr<Texture2D> _texture;
    std::size_t _step = 0;
    bool _trace = false;
    bool _tearingDown = false;
};

Run& run() {
    return *s_run;
}

// ---- the objects ----

// The engine class with every callback point reporting to the run, before and after the base
// class's own work: the lifecycle calls, the walks, additions and removals and the draw.
template <class Base>
class Probe : public Base, public Tracked {
public:
    explicit Probe(int index) : _index(index) {}
    ~Probe() override { run().destroyed(_index); }

    bool leaving() const override { return this->_beingRemoved; }
    ScheduleSelector timer(bool second) const override {
        return second ? static_cast<ScheduleSelector>(&Probe::secondTimer)
                      : static_cast<ScheduleSelector>(&Probe::firstTimer);
    }

    // An emitter set to emit for a while, at a rate, removing itself when done or not, and
    // started again. For the particle systems only.
    void emit(std::uint8_t setting) {
        static constexpr float kEmitDurations[] = {1.0f / 60, 0.1f, 0.2f, -1.0f};
        static constexpr float kEmissionRates[] = {1.0f, 10.0f, 40.0f, 400.0f};
        this->_duration = kEmitDurations[setting & 3];
        this->_emissionRate = kEmissionRates[(setting >> 2) & 3];
        this->setAutoRemoveOnFinish((setting & 16) != 0);
        if ((setting & 32) != 0) {
            this->resetSystem();
        }
    }

    // Each kind set up as its factory sets it up; a texture for the kinds that draw one.
    bool setUp(Texture2D* texture) {
        if constexpr (std::is_same_v<Base, MenuItemSprite>) {
            // Three images, children of the item that its state switches and that the program
            // can take out; their size lets a touch land on the item.
            Sprite* images[3] = {};
            for (Sprite*& image : images) {
                image = Sprite::createWithTexture(texture, Rect(0, 0, 16, 16));
                if (image == nullptr) {
                    return false;
                }
            }
            return this->initWithNormalSprite(images[0], images[1], images[2], nullptr);
        } else if constexpr (std::is_same_v<Base, RenderTexture>) {
            return this->initWithWidthAndHeight(16, 16, Texture2D::PixelFormat::RGBA8888, 0);
        } else if constexpr (std::is_same_v<Base, ParticleSystemQuad>) {
            if (!this->initWithTotalParticles(4)) {
                return false;
            }
            // Emitting for ever, a few short-lived particles at a time.
            this->_duration = -1.0f;
            this->_emissionRate = 40.0f;
            this->_life = 0.1f;
            this->_startSize = 2.0f;
            this->setTexture(texture);
            return true;
        } else if constexpr (std::is_same_v<Base, MotionStreak>) {
            // Its init schedules its update.
            run().updateScheduled(_index);
            return this->initWithFade(0.2f, 1.0f, 2.0f, Color3B::WHITE, texture);
        } else if constexpr (std::is_same_v<Base, Label>) {
            this->setSystemFontName("");
            this->setSystemFontSize(8);
            this->setString("fuzz");
            return true;
        } else if constexpr (std::is_same_v<Base, NodeGrid>) {
            // A grid action runs on it for ever, so that it draws through its grid.
            this->runAction(RepeatForever::create(SplitCols::create(0.1f, 2)));
            return this->init();
        } else if constexpr (std::is_same_v<Base, Camera>) {
            // A flag no node's default mask takes: its pass of the scene draws nothing.
            this->initDefault();
            this->setCameraFlag(2);
            return true;
        } else {
            return this->init();
        }
    }
    // A transition to the scene; orientation 0 or 1 for those that turn.
    bool setUp(float duration, Scene* in, int orientation) {
        if constexpr (std::is_base_of_v<TransitionSceneOriented, Base>) {
            return this->initWithDuration(duration, in,
                                          static_cast<TransitionScene::Orientation>(orientation));
        } else if constexpr (std::is_same_v<Base, TransitionFade>) {
            return this->initWithDuration(duration, in, Color3B::BLACK);
        } else {
            return this->initWithDuration(duration, in);
        }
    }

    void onEnter() override {
        if constexpr (std::is_base_of_v<TransitionScene, Base>) {
            run().transitionEntering(_index, this->getOutScene()->isRunning());
        }
        run().entered(_index);
        around(kEnterBefore, [this] {
            Base::onEnter();
            if constexpr (std::is_base_of_v<ParticleSystem, Base>) {
                // Its onEnter schedules its update.
                run().updateScheduled(_index);
            }
        });
    }
    void onExit() override {
        run().exited(_index);
        around(kExitBefore, [this] { Base::onExit(); });
    }
    void onEnterTransitionDidFinish() override {
        run().transitionFinished(_index);
        around(kFinishBefore, [this] { Base::onEnterTransitionDidFinish(); });
    }
    void onExitTransitionDidStart() override {
        around(kExitStartBefore, [this] { Base::onExitTransitionDidStart(); });
    }
    void cleanup() override {
        run().cleanupBegins(_index);
        const AtScopeEnd ends([] { run().cleanupEnds(); });
        if constexpr (std::is_base_of_v<TransitionScene, Base>) {
            const int out = run().track(this->_outScene.get());
            const int outCleanups = run().cleanups(out);
            around(kCleanupBefore, [&] {
                Base::cleanup();
                run().transitionCleanedUp(run().track(this->_inScene.get()), out, outCleanups,
                                          this->_handedOver);
            });
        } else {
            around(kCleanupBefore, [this] { Base::cleanup(); });
        }
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        around(kDrawBefore, [&] { Base::draw(renderer, transform, flags); });
    }
    void update(float delta) override {
        run().updated(_index);
        if constexpr (std::is_base_of_v<ParticleSystem, Base>) {
            // Done before its step: it has to leave its parent in the step.
            const bool done = this->isAutoRemoveOnFinish() && !this->isActive() &&
                              this->getParticleCount() == 0 && this->getParent() != nullptr;
            Base::update(delta);
            // As a game's emitter does after its base's step, it works on itself again.
            this->setPosition(this->getPosition());
            run().emitterStepped(_index, done, this->getParent() != nullptr);
        } else {
            Base::update(delta);
        }
        run().firePoint(_index, kUpdate);
    }

    void doAddChild(Node* child, int localZOrder, int tag) override {
        around(kAddBefore, [&] { Base::doAddChild(child, localZOrder, tag); });
    }
    void doAddChild(Node* child, int localZOrder, const std::string& name) override {
        around(kAddBefore, [&] { Base::doAddChild(child, localZOrder, name); });
    }
    void doRemoveChild(Node* child, bool cleanup) override {
        around(kRemoveChildBefore, [&] { Base::doRemoveChild(child, cleanup); });
    }
    void doRemoveAllChildren(bool cleanup) override {
        around(kRemoveAllBefore, [&] { Base::doRemoveAllChildren(cleanup); });
    }
    void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        around(kVisitBefore, [&] { Base::doVisit(renderer, parentTransform, parentFlags); });
    }
    void sortAllChildren() override {
        around(kSortBefore, [this] { Base::sortAllChildren(); });
    }

private:
    // The node's timers: their hooks fire, and then the node works on itself again, as a game's
    // timer callback may.
    void firstTimer(float) {
        run().timerFired(_index, false);
        this->setTag(this->getTag());
    }
    void secondTimer(float) {
        run().timerFired(_index, true);
        this->setTag(this->getTag());
    }

    // The base class's call between the points before it and after it (the next point); the
    // point after it touches this node again, as any override that works after its base's may.
    template <class Call>
    void around(Point before, Call base) {
        run().firePoint(_index, before);
        base();
        run().firePoint(_index, static_cast<Point>(before + 1));
    }

    const int _index;
};

// An interval action that reports its updates or its stop to a hook, and checks that it is
// stopped once a start.
class ProbeAction : public ActionInterval {
public:
    static ProbeAction* create(float duration, int hook = -1, Point point = kActionUpdate) {
        auto* action = new ProbeAction(hook, point);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    ~ProbeAction() override { run().actionFreed(); }

    ProbeAction* clone() const override { return create(_duration); }
    ProbeAction* reverse() const override { return clone(); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        _started = true;
    }
    void update(float) override {
        if (_hook >= 0 && _point == kActionUpdate) {
            run().fire(_hook, run().track(getTarget()));
        }
    }
    void stop() override {
        if (!_started) {
            run().failWith(
                "an action of %s is stopped again without a start since: a finished "
                "action stays in a node's list",
                run().label(run().track(getOriginalTarget())));
        }
        const int self = run().track(getTarget());
        _started = false;
        ActionInterval::stop();
        if (_hook >= 0 && _point == kActionStop) {
            run().stopping(this, _hook, self);
        }
    }

private:
    ProbeAction(int hook, Point point) : _hook(hook), _point(point) { run().actionMade(); }

    const int _hook;
    const Point _point;
    bool _started = false;
};

// A call action, counted.
class ProbeCallFunc : public CallFunc {
public:
    static ProbeCallFunc* create(int hook) {
        auto* action = new ProbeCallFunc();
        action->initWithFunction([action, hook] {
            // Read before the call, which may free the action and this function with it.
            const int self = run().track(action->getTarget());
            if (hook >= 0) {
                run().fire(hook, self);
            }
        });
        action->autorelease();
        return action;
    }
    ~ProbeCallFunc() override { run().actionFreed(); }

private:
    ProbeCallFunc() { run().actionMade(); }
};

// A view that draws into whatever framebuffer is bound and takes touches in its own points.
class HeadlessView : public GLView {
public:
    HeadlessView() { setFrameSize(kViewSize, kViewSize); }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// The tests' headless GL context and framebuffer, and the Director on the virtual clock, made
// once for the whole run.
struct Setup {
    // Mesa's software rasteriser on any machine, as the tests draw: asked for before the context.
    const bool software = setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0) == 0;
    GLTestContext gl{kViewSize, kViewSize};

    Setup() {
        fuzz::scratchFolder();
        if (!gl.isValid()) {
            std::fprintf(stderr, "SceneGraphFuzz: no GL context\n");
            std::abort();
        }
        GLStateCache::invalidateStateCache();
        host::Clock::setVirtual(true);
        Director* director = Director::getInstance();
        auto* view = new HeadlessView();
        director->setGLView(view);
        view->release();
    }
};

// A probe made, and whether its set-up took (one that did not is still there, to be let go).
struct Made {
    Node* node;
    Tracked* tracked;
    bool made;
};

template <class Base, class... Args>
Made makeProbe(int index, Args... args) {
    auto* probe = new Probe<Base>(index);
    return Made{probe, probe, probe->setUp(args...)};
}

// By Kind, but for transitions.
Made (*const kMakers[])(int, Texture2D*) = {&makeProbe<Node, Texture2D*>,
                                            &makeProbe<Sprite, Texture2D*>,
                                            &makeProbe<Layer, Texture2D*>,
                                            &makeProbe<Menu, Texture2D*>,
                                            &makeProbe<MenuItemSprite, Texture2D*>,
                                            &makeProbe<RenderTexture, Texture2D*>,
                                            &makeProbe<Scene, Texture2D*>,
                                            &makeProbe<SpriteBatchNode, Texture2D*>,
                                            &makeProbe<ParticleSystemQuad, Texture2D*>,
                                            &makeProbe<ParticleBatchNode, Texture2D*>,
                                            &makeProbe<MotionStreak, Texture2D*>,
                                            &makeProbe<Label, Texture2D*>,
                                            &makeProbe<NodeGrid, Texture2D*>,
                                            &makeProbe<Camera, Texture2D*>};

// Every transition the engine has, by the number a replacement gives it, from 1.
struct TransitionKind {
    const char* name;
    Made (*make)(int, float, Scene*, int);
};
template <class Transition>
constexpr TransitionKind transitionKind(const char* name) {
    return TransitionKind{name, &makeProbe<Transition, float, Scene*, int>};
}
const TransitionKind kTransitions[] = {
    transitionKind<TransitionFade>("fade"),
    transitionKind<TransitionCrossFade>("cross fade"),
    transitionKind<TransitionSlideInL>("slide in from the left"),
    transitionKind<TransitionTurnOffTiles>("turn off tiles"),
    transitionKind<TransitionFadeTR>("fade top right"),
    transitionKind<TransitionFadeBL>("fade bottom left"),
    transitionKind<TransitionFadeUp>("fade up"),
    transitionKind<TransitionFadeDown>("fade down"),
    transitionKind<TransitionFlipX>("flip x"),
    transitionKind<TransitionFlipY>("flip y"),
    transitionKind<TransitionFlipAngular>("flip angular"),
    transitionKind<TransitionZoomFlipX>("zoom flip x"),
    transitionKind<TransitionZoomFlipY>("zoom flip y"),
    transitionKind<TransitionZoomFlipAngular>("zoom flip angular"),
    transitionKind<TransitionJumpZoom>("jump zoom"),
    transitionKind<TransitionMoveInL>("move in from the left"),
    transitionKind<TransitionMoveInR>("move in from the right"),
    transitionKind<TransitionMoveInT>("move in from the top"),
    transitionKind<TransitionMoveInB>("move in from the bottom"),
    transitionKind<TransitionRotoZoom>("roto zoom"),
    transitionKind<TransitionShrinkGrow>("shrink grow"),
    transitionKind<TransitionSlideInR>("slide in from the right"),
    transitionKind<TransitionSlideInT>("slide in from the top"),
    transitionKind<TransitionSlideInB>("slide in from the bottom"),
    transitionKind<TransitionSplitCols>("split columns"),
    transitionKind<TransitionSplitRows>("split rows"),
    transitionKind<TransitionSceneOriented>("oriented")};
constexpr int kTransitionKinds = static_cast<int>(sizeof kTransitions / sizeof kTransitions[0]);

// ---- the run ----

int Run::make(Kind kind, bool held, int transition, float duration, Scene* in, int orientation) {
    if (_records.size() >= kMaxObjects) {
        return -1;
    }
    const int index = static_cast<int>(_records.size());
    // The record exists before the object, whose end reports to it.
    _records.emplace_back();
    Record& record = _records.back();
    record.kind = kind;
    record.alive = true;
    Texture2D* const texture =
        kind == Kind::Particles || kind == Kind::MotionStreak ? this->texture() : nullptr;
    const Made built = kind == Kind::Transition
                           ? kTransitions[transition - 1].make(index, duration, in, orientation)
                           : kMakers[static_cast<int>(kind)](index, texture);
    Node* node = built.node;
    record.node = node;
    record.tracked = built.tracked;
    record.label = "n" + std::to_string(index) + "(" + kKindNames[static_cast<int>(kind)] + ")";
    node->setName("n" + std::to_string(index));
    _live.emplace(node, index);
    if (!built.made) {
        // A transition refused (its incoming scene runs): the object goes at once.
        trace("  %s refused its set-up", record.label.c_str());
        node->release();
        return -1;
    }
    // Spread over the window, so that touches at their centres tell the menu items apart.
    if (kind == Kind::Node || kind == Kind::Sprite || kind == Kind::MenuItem ||
        kind == Kind::RenderTexture) {
        node->setPosition(static_cast<float>(8 + index * 13 % 48),
                          static_cast<float>(8 + index * 29 % 48));
    }
    record.rest = node->getNodeToParentTransform();
    node->autorelease();
    if (held) {
        record.held = node;
    }
    return index;
}

int Run::select(std::uint8_t selector, int self) {
    const int k = selector >> 3;
    Node* me = node(self);
    switch (selector & 7) {
        case 0:
            return live(self) ? self : -1;
        case 1:
            return me != nullptr ? track(me->getParent()) : -1;
        case 2: {
            if (me == nullptr || me->getParent() == nullptr) {
                return -1;
            }
            Node* up = me->getParent();
            if (k % 2 == 1) {
                return track(up->getParent());
            }
            while (up->getParent() != nullptr) {
                up = up->getParent();
            }
            return track(up);
        }
        case 3:
        case 4: {
            Node* of = (selector & 7) == 3 ? (me != nullptr ? me->getParent() : nullptr) : me;
            if (of == nullptr || of->getChildrenCount() == 0) {
                return -1;
            }
            return track(
                of->getChildren().at(static_cast<std::size_t>(k) % of->getChildrenCount()));
        }
        case 5: {
            const int index = _records.empty() ? -1 : k % static_cast<int>(_records.size());
            return live(index) ? index : -1;
        }
        case 6:
            return track(Director::getInstance()->getRunningScene());
        default:
            return make(Kind::Node, false);
    }
}

Action* Run::makeAction(bool forever, float duration, int hook, Point point) {
    ProbeAction* action = ProbeAction::create(duration, hook, point);
    return forever ? static_cast<Action*>(RepeatForever::create(action)) : action;
}

void Run::fire(int id, int self) {
    Hook& hook = _hooks[id];
    if (!counts(id)) {
        return;
    }
    const bool fires = firesNext(id);
    ++hook.calls;
    if (!fires) {
        return;
    }
    ++_firings;
    hook.active = true;
    if (_trace) {
        trace("  hook %d at %s of %s: %s", id, kPointNames[hook.point], label(self),
              describe(hook.op).c_str());
    }
    _frames.push_back(Frame{false, 0});
    const Point outer = _firingPoint;
    _firingPoint = hook.point;
    const bool tick = _inFrame && inTick(hook.point, hook.extra);
    _tickCalls += tick ? 1 : 0;
    const AtScopeEnd done([this, id, outer, tick] {
        _frames.pop_back();
        _firingPoint = outer;
        _hooks[id].active = false;
        _tickCalls -= tick ? 1 : 0;
    });
    perform(hook.op, self);
}

void Run::timerFired(int index, bool second) {
    ++_timerCalls;
    const AtScopeEnd done([this] { --_timerCalls; });
    for (std::size_t i = 0; i < _hooks.size(); ++i) {
        const Hook& hook = _hooks[i];
        if (hook.object != index || hook.point != kTimer || ((hook.extra & 8) != 0) != second) {
            continue;
        }
        const int id = static_cast<int>(i);
        Node* node = this->node(index);
        if ((hook.extra & 4) != 0 && node != nullptr && firesNext(id)) {
            trace("  timer of %s takes itself off", label(index));
            node->unschedule(_records[index].tracked->timer(second));
        }
        fire(id, index);
    }
}

std::vector<int> Run::subtree(Node* root) const {
    std::vector<int> found;
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
        Node* at = pending.back();
        pending.pop_back();
        const int index = track(at);
        if (index >= 0) {
            found.push_back(index);
        }
        for (Node* child : at->getChildren()) {
            pending.push_back(child);
        }
    }
    return found;
}

bool Run::takes(Node* parent, Node* child) const {
    for (Node* up = parent; up != nullptr; up = up->getParent()) {
        if (up == child) {
            return false;
        }
    }
    // A batch node and a sprite in one draw only sprites.
    if (dynamic_cast<Sprite*>(child) != nullptr) {
        return true;
    }
    if (dynamic_cast<SpriteBatchNode*>(parent) != nullptr) {
        return false;
    }
    const auto* sprite = dynamic_cast<Sprite*>(parent);
    return sprite == nullptr || sprite->getBatchNode() == nullptr;
}

std::vector<std::pair<int, int>> Run::actionsOf(const std::vector<Node*>& roots) const {
    std::vector<std::pair<int, int>> actions;
    for (Node* root : roots) {
        for (int index : subtree(root)) {
            actions.emplace_back(index, node(index)->getNumberOfRunningActions());
        }
    }
    return actions;
}

void Run::checkActionsKept(const std::vector<std::pair<int, int>>& before, int firings) {
    // A callback of the removal may have stopped or run actions of its own.
    if (firings != _firings) {
        return;
    }
    for (const auto& [index, count] : before) {
        if (live(index) && node(index)->getNumberOfRunningActions() != count) {
            failWith("%s, taken out without cleanup, has %d actions instead of %d", label(index),
                     node(index)->getNumberOfRunningActions(), count);
        }
    }
}

void Run::perform(const Op& op, int self) {
    if (!op.pooled) {
        performUnpooled(op, self);
        return;
    }
    // What the call lets go of into the current pool goes when the pool closes, at the end of
    // the call (or the throw through it), as a game's own pool around a piece of work.
    trace("  in an autorelease pool of its own");
    const AutoreleasePool pool("fuzz scoped pool");
    performUnpooled(op, self);
}

void Run::remove(const Op& op, int self) {
    const int target = select(op.a, self);
    Node* node = this->node(target);
    if (node == nullptr) {
        return;
    }
    const bool outside = _frames.empty();
    const bool cleanup = (op.c & 1) != 0;
    // Outside any callback, every node the removal takes out of the tree gets its cleanup:
    // exactly one when no callback fired meanwhile.
    std::vector<int> removed;
    if (outside && cleanup) {
        if (op.code == kRemove) {
            if (node->getParent() != nullptr) {
                removed = subtree(node);
            }
        } else {
            for (Node* child : node->getChildren()) {
                for (int index : subtree(child)) {
                    removed.push_back(index);
                }
            }
        }
    }
    // A removal without cleanup, here or in a callback of an outer removal, marks what it takes
    // out: a callback that takes a node out so decides that it is not cleaned up. What it takes
    // out keeps its actions.
    const int removal = ++_removals;
    std::vector<std::pair<int, int>> kept;
    if (!cleanup) {
        std::vector<Node*> taken;
        if (op.code == kRemove) {
            taken.push_back(node);
        } else {
            for (Node* child : node->getChildren()) {
                taken.push_back(child);
            }
        }
        for (Node* root : taken) {
            for (int index : subtree(root)) {
                _records[index].takenOutWithoutCleanup = removal;
            }
        }
        kept = actionsOf(taken);
    }
    std::vector<int> before;
    for (int index : removed) {
        before.push_back(_records[index].cleanups);
    }
    if (op.code == kRemoveAll) {
        stall(target);
    }
    const int firings = _firings;
    trace("  %s %s", op.code == kRemove ? "remove" : "remove all children of", label(target));
    if (op.code == kRemove) {
        node->removeFromParentAndCleanup(cleanup);
    } else if (cleanup) {
        node->removeAllChildren();
    } else {
        node->removeAllChildrenWithCleanup(false);
    }
    checkActionsKept(kept, firings);
    for (std::size_t i = 0; i < removed.size() && !_threw; ++i) {
        const Record& record = _records[removed[i]];
        const int got = record.cleanups - before[i];
        const bool excused = got == 0 && record.takenOutWithoutCleanup > removal;
        if ((got < 1 && !excused) || (got > 1 && firings == _firings)) {
            failWith("a removal with cleanup cleaned %s up %d times", label(removed[i]), got);
        }
    }
}

void Run::add(const Op& op, int self) {
    const int child = select(op.a, self);
    const int parent = select(op.b, self);
    Node* childNode = node(child);
    Node* parentNode = node(parent);
    if (childNode == nullptr || parentNode == nullptr || _records[child].kind == Kind::Scene ||
        _records[child].kind == Kind::Transition) {
        return;
    }
    // A node that has a parent (but for one whose removal is under way, or that left in an
    // emptying of its parent under way) is refused, and stays where it is. A node put back by a
    // call of its own removal stays where it is put, as a parentless one does, when the parent's
    // class takes it.
    Node* const home = childNode->getParent();
    const bool placed = hasParent(childNode);
    const bool taken = !placed && takes(parentNode, childNode);
    const int firings = _firings;
    trace("  add %s to %s", label(child), label(parent));
    parentNode->addChild(childNode, static_cast<std::int8_t>(op.c));
    if (firings != _firings || _threw || !live(child)) {
        return;
    }
    if (placed && childNode->getParent() != home) {
        failWith(
            "%s, a child of %s, was added to %s: an addition of a node that has a parent "
            "changes nothing",
            label(child), label(track(home)), label(parent));
    }
    if (taken && (childNode->getParent() != parentNode || _records[child].tracked->leaving())) {
        failWith("%s refused %s, which it takes, or did not keep it", label(parent), label(child));
    }
}

void Run::visit(const Op& op, int self) {
    const int target = select(op.a, self);
    Node* node = this->node(target);
    if (node == nullptr) {
        return;
    }
    // Unless the call nests captures, a texture is begun once at a time, and the visit goes
    // into the frame instead. Nested, the visit goes into texture b inside texture c inside b
    // again (or b inside b when c is no texture), each begin closed by its end.
    const bool nested = (op.c & 1) != 0;
    const int into = select(op.b, self);
    if (!live(into) || _records[into].kind != Kind::RenderTexture ||
        (_records[into].begun > 0 && !nested)) {
        trace("  visit %s into the frame", label(target));
        node->visit();
        return;
    }
    std::vector<int> captures{into};
    if (nested) {
        const int inner = select(op.c >> 1, self);
        if (live(inner) && _records[inner].kind == Kind::RenderTexture) {
            captures.push_back(inner);
        }
        captures.push_back(into);
    }
    std::string path;
    for (int texture : captures) {
        path += std::string(path.empty() ? " into " : " inside ") + label(texture);
    }
    trace("  visit %s%s", label(target), path.c_str());
    // The program's own calls on the textures come after the visit: it holds them, and ends
    // what it began also when a callback throws.
    std::vector<RefPtr<Node>> held;
    const AtScopeEnd end([this, &held, &captures] {
        for (std::size_t i = held.size(); i-- > 0;) {
            static_cast<RenderTexture*>(held[i].get())->end();
            --_records[captures[i]].begun;
        }
    });
    for (int texture : captures) {
        held.emplace_back(this->node(texture));
        ++_records[texture].begun;
        static_cast<RenderTexture*>(held.back().get())->begin();
    }
    node->visit();
}

void Run::capture(const Op& op, int self) {
    const int mode = op.c % 4;
    if (mode == 2) {
        // The capture left open last ends, in a later callback or frame.
        if (_openCaptures.empty()) {
            return;
        }
        const auto [texture, held] = std::move(_openCaptures.back());
        _openCaptures.pop_back();
        trace("  end the capture into %s left open", label(texture));
        --_records[texture].begun;
        static_cast<RenderTexture*>(held.get())->end();
        return;
    }
    // Into render texture b, or a new one held by the program, when b is none or is begun.
    int into = select(op.b, self);
    if (!live(into) || _records[into].kind != Kind::RenderTexture || _records[into].begun > 0) {
        into = make(Kind::RenderTexture, true);
        if (into < 0) {
            return;
        }
    }
    const int target = select(op.a, self);
    const RefPtr<Node> held(node(into));
    auto* texture = static_cast<RenderTexture*>(held.get());
    const char* const modes[] = {"paint, then let go of", "leave open", "", "paint"};
    trace("  capture %s into %s: %s it", label(target), label(into), modes[mode]);
    ++_records[into].begun;
    texture->begin();
    if (mode == 1) {
        _openCaptures.emplace_back(into, held);
        if (Node* node = this->node(target)) {
            node->visit();
        }
        return;
    }
    {
        // The program ends what it began also when a callback of the visit throws.
        const AtScopeEnd end([this, texture, into] {
            texture->end();
            --_records[into].begun;
        });
        if (Node* node = this->node(target)) {
            node->visit();
        }
    }
    if (mode == 3) {
        return;
    }
    // The render reaches this command once it has drawn the capture, which lives in the texture;
    // the command lives in the program, which keeps it past the render.
    _markers.emplace_back(nullptr);
    CustomCommand& marker = _markers.back();
    marker.init(texture->getGlobalZOrder());
    marker.func = [this, into] { --_records[into].paintsUndrawn; };
    Director::getInstance()->getRenderer()->addCommand(&marker);
    ++_records[into].paintsUndrawn;
    trace("  let go of %s", label(into));
    _records[into].held.reset();
}

void Run::setImage(const Op& op, int self) {
    const int item = select(op.a, self);
    if (!live(item) || _records[item].kind != Kind::MenuItem) {
        return;
    }
    auto* menuItem = static_cast<MenuItemSprite*>(node(item));
    // Another item's image (normal, selected, disabled), or node b itself.
    const int from = select(op.b, self);
    Node* image = nullptr;
    if (op.c % 4 == 3) {
        if (live(from) && _records[from].kind != Kind::Scene &&
            _records[from].kind != Kind::Transition) {
            image = node(from);
        }
    } else if (live(from) && _records[from].kind == Kind::MenuItem) {
        auto* other = static_cast<MenuItemSprite*>(node(from));
        Node* const images[] = {other->getNormalImage(), other->getSelectedImage(),
                                other->getDisabledImage()};
        image = images[op.c % 4];
    }
    // The role it is given: normal, selected or disabled.
    struct Role {
        const char* name;
        Node* (MenuItemSprite::*get)() const;
        void (MenuItemSprite::*set)(Node*);
    };
    static const Role kRoles[] = {
        {"normal", &MenuItemSprite::getNormalImage, &MenuItemSprite::setNormalImage},
        {"selected", &MenuItemSprite::getSelectedImage, &MenuItemSprite::setSelectedImage},
        {"disabled", &MenuItemSprite::getDisabledImage, &MenuItemSprite::setDisabledImage}};
    const Role& role = kRoles[(op.c >> 2) % 3];
    Node* const before = (menuItem->*role.get)();
    // The normal image stays the normal one: given as another role, it changes nothing.
    if (image == nullptr || image == before || image == menuItem->getNormalImage()) {
        return;
    }
    // An image that has a parent is refused, as any addition of such a node: the item keeps its
    // image, and the image its place.
    Node* const home = image->getParent();
    const int imageIndex = track(image);
    const bool placed = hasParent(image);
    const bool taken = !placed && takes(menuItem, image);
    const int firings = _firings;
    trace("  %s: its %s image is %s", label(item), role.name,
          imageIndex >= 0 ? label(imageIndex) : "an image");
    (menuItem->*role.set)(image);
    if (firings != _firings || _threw || !live(item)) {
        return;
    }
    if (placed && ((menuItem->*role.get)() != before || image->getParent() != home)) {
        failWith("%s took as its %s image a node that has a parent: it keeps its image",
                 label(item), role.name);
    }
    if (taken && ((menuItem->*role.get)() != image || image->getParent() != menuItem)) {
        failWith("%s did not take a parentless node as its %s image", label(item), role.name);
    }
}

void Run::performUnpooled(const Op& op, int self) {
    Director* director = Director::getInstance();
    switch (op.code) {
        case kRemove:
        case kRemoveAll:
            remove(op, self);
            return;
        case kAdd:
            add(op, self);
            return;
        case kMove: {
            const int child = select(op.a, self);
            Node* childNode = node(child);
            if (childNode == nullptr || _records[child].kind == Kind::Scene ||
                _records[child].kind == Kind::Transition) {
                return;
            }
            // The program holds what it touches after the removal: the node, and the parent it
            // puts the node back into.
            const RefPtr<Node> heldChild(childNode);
            const bool back = (op.c & 2) != 0;
            const bool cleanup = (op.c & 1) != 0;
            const RefPtr<Node> oldParent(back ? childNode->getParent() : nullptr);
            const int parent = back ? track(oldParent.get()) : select(op.b, self);
            trace("  move %s to %s", label(child), label(parent));
            const std::vector<std::pair<int, int>> kept =
                cleanup || childNode->getParent() == nullptr ? std::vector<std::pair<int, int>>()
                                                             : actionsOf({childNode});
            const int firings = _firings;
            childNode->removeFromParentAndCleanup(cleanup);
            checkActionsKept(kept, firings);
            Node* parentNode = node(parent);
            if (parentNode != nullptr && childNode->getParent() == nullptr) {
                parentNode->addChild(childNode);
            }
            return;
        }
        case kReorder:
            if (Node* node = this->node(select(op.a, self))) {
                node->setLocalZOrder(static_cast<std::int8_t>(op.c));
            }
            return;
        case kRelease: {
            const int target = select(op.a, self);
            if (live(target) && _records[target].held != nullptr) {
                trace("  let go of %s", label(target));
                _records[target].held.reset();
            }
            return;
        }
        case kRunAction: {
            Node* node = this->node(select(op.a, self));
            if (node == nullptr) {
                return;
            }
            const float duration = kDurations[(op.c >> 2) & 3];
            Action* action = nullptr;
            switch (op.c % 4) {
                case 0:
                case 1:
                    action = makeAction(op.c % 4 == 1, duration);
                    break;
                case 2:
                    action = Sequence::create(DelayTime::create(duration),
                                              RemoveSelf::create((op.c & 16) != 0), nullptr);
                    break;
                default:
                    action = Sequence::create(ProbeAction::create(duration),
                                              ProbeCallFunc::create(-1), nullptr);
                    break;
            }
            node->runAction(action);
            return;
        }
        case kStopActions: {
            const int target = select(op.a, self);
            if (Node* node = this->node(target)) {
                stall(target);
                node->stopAllActions();
            }
            return;
        }
        case kReplace:
            replace(op, self, op.b % (kTransitionKinds + 1), 0);
            return;
        case kReset:
        case kRestart:
            resetOrRestart(op.code == kRestart, op, self);
            return;
        case kVisit:
            visit(op, self);
            return;
        case kEnumerateOp: {
            Node* node = this->node(select(op.a, self));
            if (node == nullptr) {
                return;
            }
            const bool stop = (op.c & 2) != 0;
            node->enumerateChildren((op.c & 1) != 0 ? "//n.*" : "n.*", [stop](Node* child) {
                const int index = run().track(child);
                if (index >= 0) {
                    run().firePoint(index, kEnumerate);
                }
                return stop;
            });
            return;
        }
        case kDispatch: {
            EventCustom event(kCustomEvents[0]);
            ++_throwBarriers;
            const AtScopeEnd lift([this] { --_throwBarriers; });
            director->getEventDispatcher()->dispatchEvent(&event);
            return;
        }
        case kSchedule: {
            const int target = select(op.a, self);
            if (Node* node = this->node(target)) {
                if ((op.c & 1) != 0) {
                    updateScheduled(target);
                    node->scheduleUpdate();
                } else {
                    _records[target].unscheduledUpTo = _schedules;
                    node->unscheduleUpdate();
                }
            }
            return;
        }
        case kStats:
            director->setDisplayStats((op.c & 1) != 0);
            return;
        case kRunFirst: {
            const int scene = select(op.a, self);
            if (live(scene) && _records[scene].kind == Kind::Scene &&
                director->getRunningScene() == nullptr) {
                asked(scene);
                director->runFirstScene(static_cast<Scene*>(node(scene)));
            }
            return;
        }
        case kNotify:
            director->setNotificationNode((op.c & 1) != 0 ? node(select(op.a, self)) : nullptr);
            return;
        case kThrow:
            // Out of a callback only, and only where the engine promises to stay consistent:
            // inside a frame, out of a timer only.
            if (!_frames.empty() && _throwBarriers == 0 && (!_inFrame || _timerCalls > 0) &&
                throwsAt(_firingPoint)) {
                trace("  throw");
                throw Thrown();
            }
            return;
        case kPerFrameOp: {
            // A state machine swapping its update: the node's per-frame work replaced by a
            // callback of the program's (after unscheduleUpdate, unless c & 1).
            const int target = select(op.a, self);
            Node* node = this->node(target);
            if (node == nullptr) {
                return;
            }
            if ((op.c & 1) == 0) {
                _records[target].unscheduledUpTo = _schedules;
                node->unscheduleUpdate();
            }
            const unsigned schedule = ++_schedules;
            trace("  per-frame callback %u of %s", schedule, label(target));
            node->getScheduler()->schedulePerFrame(
                [target, schedule](float) { run().perFrame(target, schedule); }, node, 0,
                !node->isRunning());
            return;
        }
        case kCapture:
            capture(op, self);
            return;
        case kEmitter: {
            const int target = select(op.a, self);
            if (live(target) && _records[target].kind == Kind::Particles) {
                trace("  emitter %s set up by %d", label(target), op.c);
                static_cast<Probe<ParticleSystemQuad>*>(node(target))->emit(op.c);
            }
            return;
        }
        case kPause: {
            const int target = select(op.a, self);
            Node* node = this->node(target);
            switch (op.c % 4) {
                case 0:
                    trace("  pause the Director");
                    director->pause();
                    return;
                case 1:
                    trace("  resume the Director");
                    director->resume();
                    return;
                case 2:
                    if (node != nullptr) {
                        trace("  pause %s", label(target));
                        stall(target);
                        node->pause();
                    }
                    return;
                default:
                    if (node != nullptr) {
                        trace("  resume %s", label(target));
                        node->resume();
                    }
                    return;
            }
        }
        case kReplaceNested:
            replace(op, self, 1 + op.b % kTransitionKinds, 1 + (op.c >> 3) % kTransitionKinds);
            return;
        case kSetImage:
            setImage(op, self);
            return;
        default: {
            // A spark handed on: the action whose stop is under way runs on node a.
            Node* node = this->node(select(op.a, self));
            if (node == nullptr || _stopping.empty()) {
                return;
            }
            trace("  hand the stopping action over to %s", label(track(node)));
            node->runAction(_stopping.back());
            return;
        }
    }
}

void Run::resetOrRestart(bool restart, const Op& op, int self) {
    Director* director = Director::getInstance();
    const int then = op.c % 4;
    // A screen built before the reset, as a loading scene builds the next one: held by nothing
    // but the autorelease pool, as a factory leaves it.
    Scene* madeBefore = then == 3 ? static_cast<Scene*>(node(make(Kind::Scene, false))) : nullptr;
    trace("  %s", restart ? "restart" : "reset");
    ++_resets;
    asked(-1);
    const int asks = _asks;
    if (restart) {
        director->restart();
    } else {
        director->reset();
    }
    // A reset overtaken by what its scenes' calls asked for goes no further than their drop.
    if (asks == _asks) {
        _actionsStopped = !restart;
    }
    Scene* next = nullptr;
    if (then == 1) {
        const int scene = select(op.a, self);
        if (live(scene) && _records[scene].kind == Kind::Scene) {
            next = static_cast<Scene*>(node(scene));
        }
    } else if (then == 2) {
        next = static_cast<Scene*>(node(make(Kind::Scene, false)));
    } else if (then == 3 && madeBefore != nullptr) {
        next = madeBefore;
        next->addChild(node(make(Kind::Node, false)));
    }
    if (next != nullptr) {
        asked(track(next));
        director->runFirstScene(next);
        director->startAnimation();
    }
}

void Run::asked(int scene) {
    _lastAsked = scene;
    ++_asks;
    // The frame's switch is past: the scene runs from the next frame on.
    if (_inFrame && _tickCalls == 0) {
        _lateAsk = true;
    }
}

void Run::runFirstMade() {
    if (_lastAsked >= 0 || Director::getInstance()->getRunningScene() != nullptr) {
        return;
    }
    for (std::size_t i = 0; i < _records.size(); ++i) {
        if (_records[i].alive && _records[i].kind == Kind::Scene) {
            trace("  runFirstScene(%s)", _records[i].label.c_str());
            asked(static_cast<int>(i));
            Director::getInstance()->runFirstScene(static_cast<Scene*>(_records[i].node));
            return;
        }
    }
}

void Run::replace(const Op& op, int self, int transition, int inner) {
    const int scene = select(op.a, self);
    if (!live(scene) || _records[scene].kind != Kind::Scene) {
        return;
    }
    const float duration = kDurations[op.c & 3];
    const int orientation = (op.c >> 2) & 1;
    int next = scene;
    for (int kind : {inner, transition}) {
        if (kind == 0) {
            continue;
        }
        // A transition refused at its creation asks for nothing.
        const int made = make(Kind::Transition, false, kind, duration,
                              static_cast<Scene*>(node(next)), orientation);
        if (made < 0) {
            return;
        }
        trace("  %s: %s of %g s to %s", label(made), kTransitions[kind - 1].name,
              static_cast<double>(duration), label(next));
        next = made;
    }
    trace("  replaceScene(%s)", label(next));
    asked(scene);
    Director::getInstance()->replaceScene(static_cast<Scene*>(node(next)));
}

void Run::frames(int count) {
    Director* director = Director::getInstance();
    _inFrame = true;
    const AtScopeEnd out([this] { _inFrame = false; });
    for (int i = 0; i < count && _frameCount < kMaxFrames; ++i, ++_frameCount) {
        host::Clock::advanceRefreshes(1);
        const bool stats = director->isDisplayStats();
        const int resets = _resets;
        const unsigned drawn = director->getTotalFrames();
        const bool paused = director->isPaused();
        _lateAsk = false;
        director->mainLoop();
        if (stats && director->isDisplayStats() && resets == _resets &&
            director->getTotalFrames() != drawn && director->getTextureCache() != nullptr &&
            director->getFPSLabel() == nullptr) {
            failWith("a frame with statistics on drew none");
        }
        // Whatever was captured into textures, the next frame draws on the screen, over all of
        // it.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (static_cast<GLuint>(bound) != _screen) {
            failWith(
                "a frame leaves framebuffer %d bound instead of the screen's %u: the next "
                "frames draw off screen",
                bound, _screen);
        }
        if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != kViewSize ||
            viewport[3] != kViewSize) {
            failWith("a frame leaves the viewport at %d,%d %dx%d instead of the window",
                     viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        // A frame of the Director's time: the scheduler ticked, with a time step.
        checkScenes(!paused && director->getTotalFrames() != drawn && director->getDeltaTime() > 0);
    }
}

void Run::checkScenes(bool ticked) {
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    trace("  frame %d: %s runs%s", _frameCount, label(track(running)), ticked ? "" : ", no tick");
    if (_threw) {
        return;
    }
    auto* transition = dynamic_cast<TransitionScene*>(running);
    if (transition == nullptr) {
        _timedTransition = -1;
        // A scene asked for after the frame's switch runs from the next frame on.
        if (!_lateAsk && track(running) != _lastAsked) {
            failWith("%s runs while no transition does, instead of %s, the scene asked for last",
                     running == nullptr ? "no scene" : label(track(running)), label(_lastAsked));
        }
        return;
    }
    // A transition ends in its time, and the transition it hands over to (its incoming scene)
    // in the time left of theirs, which began with it.
    const int index = track(transition);
    if (index != _timedTransition) {
        if (index < 0 || index != _timedInScene) {
            _transitionFrames = 0;
            float seconds = 0;
            int transitions = 0;
            for (auto* at = transition; at != nullptr;
                 at = dynamic_cast<TransitionScene*>(at->getInScene())) {
                seconds += at->getDuration();
                ++transitions;
            }
            _transitionBudget =
                static_cast<int>(std::ceil(seconds * 60)) + kTransitionFramesOver * transitions;
        }
        _timedTransition = index;
        _timedInScene = track(transition->getInScene());
    }
    // Since a bare reset no action steps, the timeline of a transition run after it with them.
    if (_actionsStopped) {
        _transitionFrames = 0;
        return;
    }
    // What the program paused, stopped or emptied of the scenes it runs on may hold it for good,
    // and so does a plain oriented transition met on the way, whose base starts no timeline that
    // would finish it: it runs until it is replaced.
    for (auto* at = transition; at != nullptr;
         at = dynamic_cast<TransitionScene*>(at->getInScene())) {
        if (dynamic_cast<Probe<TransitionSceneOriented>*>(at) != nullptr) {
            _transitionFrames = 0;
            return;
        }
        for (Node* scene : {static_cast<Node*>(at), static_cast<Node*>(at->getInScene()),
                            static_cast<Node*>(at->getOutScene())}) {
            const int stalled = track(scene);
            if (stalled >= 0 && _records[stalled].stalled) {
                _transitionFrames = 0;
                return;
            }
        }
    }
    if (ticked && ++_transitionFrames > _transitionBudget) {
        failWith(
            "%s still runs after %d frames, more than its time and a few frames: input stays off "
            "and the scene asked for does not come",
            label(index), _transitionFrames);
    }
}

bool Run::inputOn() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    bool heard = false;
    auto* listener =
        EventListenerCustom::create("fuzz input", [&heard](EventCustom*) { heard = true; });
    dispatcher->addListenerWithPriority(listener, 1);
    EventCustom event("fuzz input");
    dispatcher->dispatchEvent(&event);
    dispatcher->removeListener(listener);
    return heard;
}

void Run::touch(std::uint8_t target, std::uint8_t phase) {
    GLView* view = Director::getInstance()->getOpenGLView();
    Vec2 at(kViewSize / 2.0f, kViewSize / 2.0f);
    const int rel = target & 7;
    if (Node* node = rel == 5 || rel == 6 ? this->node(select(target, -1)) : nullptr) {
        const Size& size = node->getContentSize();
        at = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    ++_throwBarriers;
    const AtScopeEnd lift([this] { --_throwBarriers; });
    // Window points, origin top left.
    const float xs[] = {at.x, at.x, at.x};
    const float ys[] = {kViewSize - at.y, kViewSize - at.y, kViewSize - at.y};
    switch (phase % 4) {
        case 0: {
            const std::intptr_t ids[] = {_nextTouch++};
            view->beginTouches(1, ids, xs, ys);
            view->endTouches(1, ids, xs, ys);
            return;
        }
        case 1:
            if (_touches.size() < 3) {
                _touches.push_back(_nextTouch++);
                view->beginTouches(1, &_touches.back(), xs, ys);
            }
            return;
        case 2:
            if (!_touches.empty()) {
                view->moveTouches(static_cast<int>(_touches.size()), _touches.data(), xs, ys);
            }
            return;
        default: {
            const std::vector<std::intptr_t> ids = std::move(_touches);
            _touches.clear();
            if (ids.empty()) {
                return;
            }
            if ((phase & 4) != 0) {
                view->cancelTouches(static_cast<int>(ids.size()), ids.data(), xs, ys);
            } else {
                view->endTouches(static_cast<int>(ids.size()), ids.data(), xs, ys);
            }
            return;
        }
    }
}

void Run::addHook(Reader& reader) {
    const std::uint8_t object = reader.next();
    const std::uint8_t point = reader.next();
    const std::uint8_t mode = reader.next();
    const Op op = reader.op();
    if (_records.empty() || _hooks.size() >= kMaxHooks) {
        return;
    }
    Hook hook;
    hook.object = object % static_cast<int>(_records.size());
    hook.point = static_cast<Point>(point % kPointCount);
    hook.skip = mode & 7;
    hook.repeat = (mode & 8) != 0;
    hook.extra = mode >> 4;
    hook.op = op;
    Node* node = this->node(hook.object);
    if (node == nullptr) {
        return;
    }
    const int id = static_cast<int>(_hooks.size());
    _hooks.push_back(hook);
    const int index = hook.object;
    if (_trace) {
        trace("#%zu HOOK %d: %s of %s, after %d calls%s: %s", _step, id, kPointNames[hook.point],
              label(index), hook.skip, hook.repeat ? ", every call" : ", once",
              describe(op).c_str());
    }
    // A setter's callback fires this hook only, and clears itself before its last firing.
    auto setter = [id](void (Node::*set)(const std::function<void()>&)) {
        return [id, set] {
            const int hookId = id;
            const int self = run()._hooks[hookId].object;
            Node* at = run().node(self);
            if (at != nullptr && run().lastFiring(hookId)) {
                (at->*set)(nullptr);
            }
            run().fire(hookId, self);
        };
    };
    const float duration = kDurations[hook.extra & 3];
    switch (hook.point) {
        case kUpdate:
            updateScheduled(index);
            node->scheduleUpdate();
            break;
        case kOnEnterCallback:
            node->setOnEnterCallback(setter(&Node::setOnEnterCallback));
            break;
        case kOnExitCallback:
            node->setOnExitCallback(setter(&Node::setOnExitCallback));
            break;
        case kOnFinishCallback:
            node->setOnEnterTransitionDidFinishCallback(
                setter(&Node::setOnEnterTransitionDidFinishCallback));
            break;
        case kOnExitStartCallback:
            node->setOnExitTransitionDidStartCallback(
                setter(&Node::setOnExitTransitionDidStartCallback));
            break;
        case kActionUpdate:
            node->runAction(makeAction((hook.extra & 4) != 0, duration, id, kActionUpdate));
            break;
        case kActionStop:
            node->runAction(makeAction(false, duration, id, kActionStop));
            break;
        case kCallFunc:
            node->runAction(duration == 0 ? static_cast<Action*>(ProbeCallFunc::create(id))
                                          : Sequence::create(DelayTime::create(duration),
                                                             ProbeCallFunc::create(id), nullptr));
            break;
        case kTouch: {
            auto* listener = EventListenerTouchOneByOne::create();
            const bool claims = (hook.extra & 1) != 0;
            listener->setSwallowTouches((hook.extra & 2) != 0);
            listener->onTouchBegan = [id, index, claims](Touch*, Event*) {
                const bool claimed = claims;
                run().fire(id, index);
                return claimed;
            };
            listener->onTouchEnded = [id, index](Touch*, Event*) { run().fire(id, index); };
            node->getEventDispatcher()->addListenerForNode(listener, node);
            break;
        }
        case kCustom: {
            auto* listener =
                EventListenerCustom::create(kCustomEvents[hook.extra & 3],
                                            [id, index](EventCustom*) { run().fire(id, index); });
            node->getEventDispatcher()->addListenerForNode(listener, node);
            break;
        }
        case kActivate:
            if (_records[index].kind == Kind::MenuItem) {
                static_cast<MenuItem*>(node)->setCallback(
                    [id, index](Ref*) { run().fire(id, index); });
            }
            break;
        case kTimer:
            node->schedule(_records[index].tracked->timer((hook.extra & 8) != 0), duration);
            break;
        case kPerFrame: {
            // The node's per-frame work becomes a callback of the program's.
            _records[index].unscheduledUpTo = _schedules;
            node->unscheduleUpdate();
            const unsigned schedule = ++_schedules;
            node->getScheduler()->schedulePerFrame(
                [index, schedule](float) { run().perFrame(index, schedule); }, node, 0,
                !node->isRunning());
            break;
        }
        default:
            break;
    }
}

std::string Run::describe(const Op& op) const {
    char text[112];
    std::snprintf(text, sizeof text, "%s%s a=%d/%d b=%d/%d c=%d", kOpNames[op.code],
                  op.pooled ? " (in a pool)" : "", op.a & 7, op.a >> 3, op.b & 7, op.b >> 3, op.c);
    return text;
}

void Run::checkAtRest() {
    // The program gives its scenes no transform of their own: with no transition running, the
    // running scene is shown where it was made.
    Scene* running = Director::getInstance()->getRunningScene();
    const int index = track(running);
    if (index < 0 || dynamic_cast<TransitionScene*>(running) != nullptr) {
        return;
    }
    if (!running->isVisible()) {
        failWith("the running scene %s is hidden while no transition runs", label(index));
    }
    const Mat4& transform = running->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(transform.m[i] - _records[index].rest.m[i]) > 1e-4f) {
            failWith(
                "the running scene %s is not at rest while no transition runs: at %g,%g, scaled "
                "%g,%g, turned %g,%g, skewed %g,%g",
                label(index), static_cast<double>(running->getPositionX()),
                static_cast<double>(running->getPositionY()),
                static_cast<double>(running->getScaleX()),
                static_cast<double>(running->getScaleY()),
                static_cast<double>(running->getRotationSkewX()),
                static_cast<double>(running->getRotationSkewY()),
                static_cast<double>(running->getSkewX()), static_cast<double>(running->getSkewY()));
        }
    }
}

void Run::checkBatch(int index) {
    // The batch draws its atlas: a quad for each sprite under it (through sprites), at an index
    // of its own, and nothing else.
    auto* batch = static_cast<SpriteBatchNode*>(node(index));
    std::vector<Sprite*> under;
    std::vector<Node*> pending{batch};
    while (!pending.empty()) {
        Node* at = pending.back();
        pending.pop_back();
        for (Node* child : at->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                under.push_back(sprite);
                pending.push_back(sprite);
            }
        }
    }
    const std::vector<Sprite*>& drawn = batch->getDescendants();
    const std::set<Sprite*> drawnSet(drawn.begin(), drawn.end());
    for (Sprite* sprite : under) {
        if (drawnSet.count(sprite) == 0 || sprite->getBatchNode() != batch) {
            failWith("%s holds %s but does not draw it", label(index), label(track(sprite)));
        }
    }
    const ssize_t quads = batch->getTextureAtlas()->getTotalQuads();
    if (drawn.size() != under.size() || drawnSet.size() != drawn.size() ||
        quads != static_cast<ssize_t>(drawn.size())) {
        failWith("%s draws %zu sprites (%zd quads) while it holds %zu", label(index), drawn.size(),
                 quads, under.size());
    }
    std::set<ssize_t> places;
    for (Sprite* sprite : drawn) {
        const ssize_t place = sprite->getAtlasIndex();
        if (place < 0 || place >= quads || !places.insert(place).second) {
            failWith("%s draws %s at quad %zd, outside its atlas or over another", label(index),
                     label(track(sprite)), place);
        }
    }
}

void Run::check() {
    Director* director = Director::getInstance();
    // The running scene, and the scenes of a transition that runs, are the roots that run (but
    // an outgoing scene that had left when its transition entered). A transition's outgoing
    // scene may be a transition too, replaced before its end.
    std::vector<Node*> roots;
    if (Scene* running = director->getRunningScene()) {
        roots.push_back(running);
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (auto* transition = dynamic_cast<TransitionScene*>(roots[i])) {
            const int index = track(transition);
            if (index < 0 || !_records[index].outgoingLeftFirst) {
                roots.push_back(transition->getOutScene());
            }
            roots.push_back(transition->getInScene());
        }
    }
    for (Node* root : roots) {
        if (!root->isRunning() && !_threw) {
            failWith("the running scene %s (or a scene of its transition) does not run",
                     label(track(root)));
        }
    }
    for (std::size_t i = 0; i < _records.size(); ++i) {
        const Record& record = _records[i];
        if (!record.alive) {
            continue;
        }
        Node* node = record.node;
        if (node->isRunning() != record.entered && !_threw) {
            // Between steps no call is under way: a node runs exactly when it has entered.
            failWith("%s %s but has %s", record.label.c_str(),
                     node->isRunning() ? "runs" : "does not run",
                     record.entered ? "entered" : "not entered");
        }
        if (Node* parent = node->getParent()) {
            int times = 0;
            for (Node* child : parent->getChildren()) {
                times += child == node ? 1 : 0;
            }
            if (times != 1) {
                failWith("%s is %d times among the children of its parent %s", record.label.c_str(),
                         times, label(track(parent)));
            }
        } else if (node->isRunning() && !_threw &&
                   std::find(roots.begin(), roots.end(), node) == roots.end()) {
            failWith("%s runs outside the running scene", record.label.c_str());
        }
        for (Node* child : node->getChildren()) {
            if (child->getParent() != node) {
                failWith("a child %s of %s has another parent", label(track(child)),
                         record.label.c_str());
            }
            if (child->isRunning() != node->isRunning() && !_threw) {
                failWith("a child %s of %s %s while its parent %s", label(track(child)),
                         record.label.c_str(), child->isRunning() ? "runs" : "does not run",
                         node->isRunning() ? "runs" : "does not");
            }
        }
        if (record.kind == Kind::Sprite) {
            // A sprite drawn by a batch is under it, also after a throw.
            if (SpriteBatchNode* batch = static_cast<Sprite*>(node)->getBatchNode()) {
                Node* up = node->getParent();
                while (up != nullptr && up != batch) {
                    up = up->getParent();
                }
                if (up == nullptr) {
                    failWith("%s is drawn by a batch it is not under", record.label.c_str());
                }
            }
        }
    }
    if (!_threw) {
        checkAtRest();
        // Input is off only while a transition runs.
        if (dynamic_cast<TransitionScene*>(director->getRunningScene()) == nullptr && !inputOn()) {
            failWith("input stays off while no transition runs");
        }
    }
    for (std::size_t i = 0; i < _records.size(); ++i) {
        if (_records[i].alive && _records[i].kind == Kind::SpriteBatch) {
            checkBatch(static_cast<int>(i));
        }
    }
}

void Run::execute(Reader& reader) {
    for (_step = 0; _step < kMaxSteps && !reader.done(); ++_step) {
        try {
            switch (reader.next() % 5) {
                case 0: {
                    const Kind kind = static_cast<Kind>(reader.next() % kMadeKinds);
                    const std::uint8_t parent = reader.next();
                    const std::int8_t z = static_cast<std::int8_t>(reader.next());
                    const int index = make(kind, true);
                    if (index < 0) {
                        break;
                    }
                    trace("#%zu MAKE %s", _step, label(index));
                    if (parent != 0 && kind != Kind::Scene) {
                        Node* to = node((parent - 1) % static_cast<int>(_records.size()));
                        if (to != nullptr && to != _records[index].node) {
                            trace("  under %s", label(track(to)));
                            to->addChild(_records[index].node, z);
                        }
                    }
                    break;
                }
                case 1:
                    addHook(reader);
                    break;
                case 2: {
                    const Op op = reader.op();
                    if (_trace) {
                        trace("#%zu DO %s", _step, describe(op).c_str());
                    }
                    perform(op, -1);
                    break;
                }
                case 3: {
                    const std::uint8_t n = reader.next();
                    trace("#%zu FRAMES %d", _step, 1 + n % 32);
                    if ((n & 32) != 0) {
                        runFirstMade();
                    }
                    frames(1 + n % 32);
                    break;
                }
                default: {
                    const std::uint8_t target = reader.next();
                    const std::uint8_t phase = reader.next();
                    trace("#%zu TOUCH phase %d, selector %d/%d", _step, phase % 4, target & 7,
                          target >> 3);
                    touch(target, phase);
                    break;
                }
            }
        } catch (const Thrown&) {
            // The game catches what its callback threw at the end of its own step.
            trace("  the throw reaches the program");
            _threw = true;
        }
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        check();
    }
}

void Run::finish() {
    Director* director = Director::getInstance();
    _tearingDown = true;
    trace("end: the Director resets");
    if (!_touches.empty()) {
        const std::vector<float> at(_touches.size(), kViewSize / 2.0f);
        director->getOpenGLView()->cancelTouches(static_cast<int>(_touches.size()), _touches.data(),
                                                 at.data(), at.data());
        _touches.clear();
    }
    director->setNotificationNode(nullptr);
    // The captures the program left open end, as a game would end them in a later frame.
    while (!_openCaptures.empty()) {
        static_cast<RenderTexture*>(_openCaptures.back().second.get())->end();
        _openCaptures.pop_back();
    }
    for (Record& record : _records) {
        record.held.reset();
    }
    director->reset();
    // Nodes taken out without cleanup keep their actions, which keep them, until the actions go.
    director->getActionManager()->removeAllActions();
    director->getRenderer()->clean();
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    for (const Record& record : _records) {
        if (record.alive) {
            failWith("%s is not freed once the Director has reset", record.label.c_str());
        }
    }
    if (_liveActions != 0) {
        failWith("%d actions are not freed once the Director has reset", _liveActions);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    Director* director = Director::getInstance();
    // Each program starts from a Director just restarted, and ends with it reset: what the
    // program makes, caches included, goes within it, so a leak shows in the program that made
    // it.
    director->restart();
    director->resume();
    director->setDisplayStats(false);
    director->markStatsLabelsOutdated();
    director->getEventDispatcher()->setDispatchEnabled(true);

    Run program(setup.gl.getFramebuffer());
    s_run = &program;
    Reader reader(data, size);
    program.execute(reader);
    program.finish();
    s_run = nullptr;
    return 0;
}
