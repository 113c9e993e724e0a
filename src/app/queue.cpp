// The UI queue: background tasks hand actions to the UI thread, which runs them in the next
// Update.
#include <mutex>

#include "app/app.h"

namespace trellic {

void App::ui(std::function<void()> fn) {
  mutexLock lock(mu);
  later.push_back(std::move(fn));
}

}  // namespace trellic
