#pragma once
// The window's link to the system's screen readers: it gives them the tree of each frame that
// changed, tells them what changed (focus, screen, message line, states), and runs what they
// press on the UI thread through the UI queue, as Enter on the focused target would. Where the
// system has no way to reach a reader, nothing is started and every frame costs nothing more.
#include <memory>
#include <string>

#include "a11y/tree.h"
#include "app/app.h"

namespace trellic {

// Where the picture lies on the screen: its top-left corner in screen coordinates and the
// screen coordinates per device pixel.
struct screenPlace {
  double x = 0, y = 0;
  double perPixel = 1;
};

class readerLink {
 public:
  virtual ~readerLink() = default;
  // After each tick on the UI thread: hands over the tree of the frame when it changed.
  virtual void frameDone(App& app, const screenPlace& at) = 0;
};

// The link for this system, or none when no reader can be reached (on Linux: no accessibility
// bus). Never blocks: whatever it must ask the system, it asks on a thread of its own.
// `window` is the system's handle of the window where the system asks the window itself for
// its readers' view (Windows: its HWND), else null.
std::unique_ptr<readerLink> linkReaders(App& app, void* window);

// --- on the UI thread, as the links' actions run ---

// Acts on the target that `key` names in `tree` (the last Draw's), exactly as Enter on it
// would; focuses it first. A target that is gone does nothing.
void pressTarget(App& app, const node& tree, const std::string& key);
// Moves the keyboard's focus to that target and shows the ring; false when it is gone.
bool focusTarget(App& app, const node& tree, const std::string& key);

}  // namespace trellic
