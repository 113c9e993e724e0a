// Placeholder until the build runner lands.
#include "core/app.h"

namespace trellic {

void App::build() {}

}  // namespace trellic
