#pragma once
// The build's progress on the window's task bar button, where the system's task bar shows one
// (Windows); elsewhere the window's title carries it alone.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "app/app.h"

namespace trellic {

// What the task bar button shows: nothing, a bar that moves without an end in sight (the step
// count is not known yet), or `done` of `total`.
struct taskbarState {
  enum kind { none, moving, share } k = none;
  std::uint64_t done = 0, total = 0;
  bool operator==(const taskbarState&) const = default;
};

// The button's state for a build at `p`: finished steps of all steps, as the work screen's bar
// counts them.
taskbarState taskbarStateOf(const buildProgress& p);

// The task bar button of one window. It asks the system only when the state changes.
class taskbarButton {
 public:
  explicit taskbarButton(SDL_Window* window);
  ~taskbarButton();
  taskbarButton(const taskbarButton&) = delete;
  taskbarButton& operator=(const taskbarButton&) = delete;

  void show(const buildProgress& p);

 private:
  struct system;
  std::unique_ptr<system> sys_;
  taskbarState shown_;
};

}  // namespace trellic
