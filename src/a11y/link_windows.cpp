// Windows' readers ask the window itself: UI Automation sends it WM_GETOBJECT, which the link
// answers with the provider of the frame's tree.
#include <windows.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "a11y/link.h"
#include "a11y/uia_windows.h"

namespace trellic {
namespace {

class uiaLink final : public readerLink {
 public:
  uiaLink(App& app, HWND window, const uiaCore& core) : app_(app), core_(core) {
    source_ = std::make_shared<uiaSource>(window, pressFromReaders(app, ui_));
    root_ = uiaProvider(source_, std::string());
    answer_ = std::make_unique<uiaAnswer>(
        window, root_, [this] { asked(); }, core_);
  }

  ~uiaLink() override {
    // Readers may still hold elements: they find nothing more to act on.
    source_->close();
    answer_.reset();
    root_->Release();
  }

  uiaLink(const uiaLink&) = delete;
  uiaLink& operator=(const uiaLink&) = delete;

  void frameDone(App& app, const screenPlace& at) override {
    // No tree is made until a reader has asked for the window.
    if (!asked_) return;
    const bool drew = app.drawnFrame == app.frame && !app.damage.empty();
    const auto marks = std::make_tuple(app.focus, app.focusScreen, app.scr, app.title);
    if (!drew && marks == marks_ && !wanted_) return;
    wanted_ = false;
    marks_ = marks;
    hand(app, at);
  }

 private:
  // The UI thread's side: the tree last handed over, which the readers' actions act on.
  struct uiSide {
    std::shared_ptr<const node> tree;
  };

  // Presses and focus moves from readers, run on the UI thread against the tree last handed
  // over; nothing once the link is gone.
  static uiaSource::actFn pressFromReaders(App& app, const std::shared_ptr<uiSide>& ui) {
    return [&app, side = std::weak_ptr<uiSide>(ui)](const std::string& key, bool press) {
      app.ui([&app, side, key, press] {
        auto s = side.lock();
        if (!s || !s->tree) return;
        if (press)
          pressTarget(app, *s->tree, key);
        else
          focusTarget(app, *s->tree, key);
      });
      app.nudge();
    };
  }

  void hand(App& app, const screenPlace& at) {
    auto tree = std::make_shared<const node>(treeOf(app));
    if (ui_->tree && *tree == *ui_->tree && at.x == at_.x && at.y == at_.y) return;
    const std::shared_ptr<const node> before = ui_->tree;
    ui_->tree = tree;
    at_ = at;
    source_->show(tree, at, app.k);
    // The events a reader follows: the focus that moved, a screen or a list that changed,
    // the message line's new text.
    if (before) tellReaders(core_, source_, *before, *tree);
  }

  // A reader asks for the window: the tree is made now and after every frame from now on.
  void asked() {
    if (!ui_->tree) hand(app_, at_);
    asked_ = true;
    wanted_ = true;
  }

  App& app_;
  const uiaCore& core_;
  std::shared_ptr<uiSide> ui_ = std::make_shared<uiSide>();
  std::shared_ptr<uiaSource> source_;
  uia::IRawElementProviderSimple* root_ = nullptr;
  std::unique_ptr<uiaAnswer> answer_;
  screenPlace at_;
  bool asked_ = false, wanted_ = false;
  std::tuple<int, screen, screen, std::string> marks_{-2, scrStart, scrStart, ""};
};

}  // namespace

std::unique_ptr<readerLink> linkThrough(App& app, HWND window, const uiaCore& core) {
  if (!window || !core.returnProvider) return nullptr;
  return std::make_unique<uiaLink>(app, window, core);
}

std::unique_ptr<readerLink> linkReaders(App& app, void* window) {
  return linkThrough(app, static_cast<HWND>(window), uiaFunctions());
}

}  // namespace trellic
