#include "a11y/link.h"

namespace trellic {
namespace {

// The target behind `key`, as an index into the last Draw's targets; -1 when it is gone.
int targetOf(const App& app, const node& tree, const std::string& key) {
  const node* n = findNode(tree, [&](const node& m) { return m.key == key; });
  if (!n || n->target < 0 || n->target >= static_cast<int>(app.nextHits.size())) return -1;
  return n->target;
}

}  // namespace

bool focusTarget(App& app, const node& tree, const std::string& key) {
  const int t = targetOf(app, tree, key);
  if (t < 0) return false;
  app.focusScreen = app.scr;
  app.focus = t;
  app.listFocus = app.nextHits[static_cast<size_t>(t)].listItem;
  app.showRing = true;
  return true;
}

void pressTarget(App& app, const node& tree, const std::string& key) {
  const int t = targetOf(app, tree, key);
  if (t < 0) return;
  // Taken before the action runs: it may draw nothing, but it may replace the list.
  const hit h = app.nextHits[static_cast<size_t>(t)];
  focusTarget(app, tree, key);
  // A target scrolled out of view is brought back first, never acted on unseen.
  if (h.r.empty()) {
    if (app.scr == scrDone && h.listItem >= 0) app.revealPlay(static_cast<size_t>(h.listItem));
    return;
  }
  if (h.fn) app.act(h.fn);
}

}  // namespace trellic
