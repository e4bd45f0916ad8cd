#pragma once
// What the headless "ember ui" subcommands share: the trees their views live in and the pixels read back.
#include <functional>

namespace tarn {
class CError;
class CLinearBitmap;
class CObject;
class CObjectEventBridge;
class CView;
class CWindowRenderer;
} // namespace tarn

namespace ember {

// Prints "<command>: <error>" with every entry of the error, and gives the exit code 1.
int failWith(const char *command, tarn::CError *error);

// init, initAttrs and initChilds of an object made by code rather than by a description.
tarn::CError *initMade(tarn::CObject *object);

// A root of a tree of the command's own: its own notification server, and the bridge as the event bridge of
// this thread. The caller releases it (releaseObject) before the bridge goes.
tarn::CObject *newTreeRoot(tarn::CObjectEventBridge &bridge);

// A dynamic palette and the window shared data under "ui", for descriptions that do not bring their own.
tarn::CError *addUiServices(tarn::CObject *root);

// Fills the class registry, sets the UI scale, sets up the shared root with the shared description (which
// brings the shipped graphic data, shared::is.frame, shared::pal.Military... that views and palettes name)
// and a tree root whose events are never posted (everything runs on this thread), and gives the exit code of
// work on that root. Everything set up, the render clock too, is undone after it; a failure to set up is
// printed as failWith does.
int runHeadless(const char *command, double scale, const std::function<int(tarn::CObject *root)> &work);

// The rendered root view's pixels, sector by sector, into one bitmap of its rounded size.
tarn::CError *copySectors(const tarn::CView *rootView, tarn::CLinearBitmap &out);

// The client pixels of the renderer's window, of the root view's rounded size, as the system last painted them.
// False when they cannot be read (always in a build without headless windows).
bool readWindowPixels(const tarn::CWindowRenderer *window, const tarn::CView *rootView, tarn::CLinearBitmap &out);

} // namespace ember
