#pragma once

#include "host/gl/ViewController.h"

/// The window's root view controller; its view is the game's GL view. It holds no state.
class RootViewController : public host::ViewController {
public:
    /// Portrait and both landscape orientations (the platform's mask 26).
    unsigned supportedInterfaceOrientations() const { return 26; }
    bool shouldAutorotate() const { return true; }
    /// Consulted only by platform versions before 6.0: the two landscape orientations.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    bool prefersStatusBarHidden() const { return true; }
    /// Tells the application object the GL view's new size in pixels.
    void didRotateFromInterfaceOrientation(int fromOrientation);

    const char* getClassName() const override { return "RootViewController"; }
};
