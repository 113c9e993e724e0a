// Placeholders until the screens land: each draws nothing.
#include "core/app.h"

namespace trellic {

void App::drawStart(cairo_t*) {}
void App::drawChoose(cairo_t*) {}
void App::drawWork(cairo_t*) {}
void App::drawDone(cairo_t*) {}
void App::drawFail(cairo_t*) {}
void App::toggle(const std::string&) {}

}  // namespace trellic
