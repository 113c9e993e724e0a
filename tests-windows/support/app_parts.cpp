// The parts of the application record that live with the drawing kit and the frame loop,
// which need Cairo and so are not part of the Windows test build. The record's own logic
// (dialogs, play, shortcuts, saved state) is the real code; only the kit's types are empty,
// and the release lookup, which needs curl, finds nothing.
#include "app/app.h"
#include "fetch/fetch.h"

namespace trellic {

struct fontSrc {};
struct face {};
class fontFallback {};

App::App() = default;
App::~App() = default;

releaseLink latest(const std::string&, const std::string&) {
  return {};
}

}  // namespace trellic
