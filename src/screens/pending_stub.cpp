// Placeholders for actions the screens' buttons call, until their own code lands.
#include "core/app.h"

namespace trellic {

void App::cancel() {}
void App::chooseGame() {}
void App::chooseRoot() {}
void App::desktop() {}
void App::play(const std::string&) {}

}  // namespace trellic
