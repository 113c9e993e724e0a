// Picking a project from the catalog: its manifest is fetched from the newest release on a
// background task and handed back to the UI thread, where it replaces the current game.
#include <string_view>

#include "app/app.h"
#include "base/stamps.h"
#include "fetch/fetch.h"
#include "platform/fatal.h"

namespace trellic {

namespace {

// A tag becomes the reference of every archive download and part of its address, so it must
// be an ordinary reference name (the rules of git's own reference names, plus the characters
// that carry meaning in an address).
bool plainRef(std::string_view tag) {
  if (tag.empty() || tag.front() == '/' || tag.front() == '-' || tag.front() == '.') return false;
  if (tag.back() == '/' || tag.back() == '.') return false;
  if (tag.find("..") != tag.npos || tag.find("@{") != tag.npos || tag.find("//") != tag.npos) {
    return false;
  }
  for (char ch : tag) {
    auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7f) return false;
    if (std::string_view("~^:?*[\\#%").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

// The fetched manifest names the build folder and the state file through its repository's
// last element, which must therefore stay one folder below the root.
bool plainFolderName(std::string_view name) {
  return name != "." && name != ".." && name.find('\\') == name.npos;
}

Status usable(const std::string& repo, const releaseInfo& got) {
  // The tag stands in the build's output and log: one that cannot be shown as it is (too long,
  // or turning the text around it) is named no further.
  if (!showableTag(got.tag)) return Error("the release tag of " + repo + " is not a plain name");
  if (!plainRef(got.tag)) {
    return Error("the release tag \"" + got.tag + "\" of " + repo + " is not a plain name");
  }
  if (!plainFolderName(got.m.name())) {
    return Error("launcher.json: repo \"" + got.m.Repo + "\" has no usable folder name");
  }
  return {};
}

Result<releaseInfo> lookUp(const std::string& repo) {
  auto got = release(repo);
  if (!got) return got;
  if (auto st = usable(repo, *got); !st) return st.error();
  return got;
}

// The reply step: only the latest pick counts; a success continues as the one-game mode does
// with its embedded manifest.
void answer(App& app, int request, const entry& e, const Result<releaseInfo>& got) {
  if (request != app.picking) return;
  if (!got) {
    app.msg = "Couldn't get " + e.Title + ": " + got.error().text();
    return;
  }
  app.commit = got->tag;
  app.msg.clear();
  app.load(got->m);
  app.title = app.m.Title + " — trellic launcher " + version;
}

}  // namespace

void App::pick(const entry& e) {
  const int request = ++picking;
  msg = "Getting " + e.Title + "…";
  // Requests are never cancelled: a superseded one runs to its end and its reply is dropped.
  goGuarded([this, request, e] {
    auto got = lookUp(e.Repo);
    ui([this, request, e, got = std::move(got)] { answer(*this, request, e, got); });
  });
}

}  // namespace trellic
