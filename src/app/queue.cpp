// The UI queue: background tasks hand actions to the UI thread, which runs them in the next
// Update, and wake the frame loop if it sleeps.
#include <mutex>

#include "app/app.h"

namespace trellic {

void App::ui(std::function<void()> fn) {
  mutexLock lock(mu);
  later.push_back(std::move(fn));
  // Woken under the lock: once the UI thread has taken the action, a task that queued it as
  // its last word no longer touches the record, which may then go.
  nudge();
}

void App::nudge() {
  // Update clears the flag before it takes the queue: what is queued after that asks again.
  if (wakeAsked.exchange(true)) return;
  if (auto wake = waker.load()) wake();
}

}  // namespace trellic
