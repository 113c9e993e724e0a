#include "app/app.h"

#include <cstdlib>

#include "base/embedded.h"
#include "base/json_read.h"
#include "kit/font.h"
#include "os/env.h"
#include "term/term.h"

namespace trellic {

App::App() = default;
App::~App() = default;

Result<std::unique_ptr<App>> newApp(bool allGames) {
  auto app = std::make_unique<App>();
  app->sys = desktopServices();
  if (auto st = loadFonts(*app); !st) return st.error();
  os::setEnvironment("TRELLIC_LAUNCHER", "1");
  if (allGames) {
    auto games = decodeCatalog(embeddedText(embedded_catalog, embedded_catalog_size));
    if (!games) return wrap("catalog.json: ", games.error());
    app->isBuilt.assign(games->size(), false);
    app->games = std::move(*games);
    app->toPicker();
    return app;
  }
  auto m = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
  if (!m) return wrap("launcher.json: ", m.error());
  app->load(*m);
  return app;
}

}  // namespace trellic
