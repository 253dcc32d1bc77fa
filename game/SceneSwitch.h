#pragma once

namespace engine {
class Layer;
class Scene;
class TransitionScene;
}  // namespace engine

/// The transition type every screen switch of the game uses: the cross-fade.
constexpr int kCrossFadeTransition = 21;
/// How long every transition of createTransition lasts, in seconds.
constexpr float kTransitionSeconds = 0.4f;

/// The transition of the type into scene, lasting kTransitionSeconds; null for a type without
/// one.
engine::TransitionScene* createTransition(int type, engine::Scene* scene);

/// Puts layer alone into a new scene named after it and shows that scene: through the
/// transition of the type when a scene runs (directly when the type has none), else as the
/// first scene. A null layer (a screen that failed to build) keeps the running scene. Answers
/// whether the layer is shown.
bool showLayerInScene(engine::Layer* layer, int type);

/// The three screens, each through the cross-fade once a scene runs; the main menu answers
/// whether it could be built.
bool goToMainMenu();
void goToGame();
void goToResult();
