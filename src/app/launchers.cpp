/*
 * Finds the files a finished build left to play and words their names for the buttons and the
 * message line. `findLaunchers` refills the shared `launchers` list from disk, and
 * `screenAfterStop` chooses a screen by whether that list is empty. The text helpers need only a
 * path, and `startedText` builds on `playLabel`.
 */
#include "app/launchers.h"

#include <algorithm>

#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "base/utf8.h"

namespace trellic {
namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

void App::findLaunchers() {
  launchers.clear();
  static const std::vector<std::string> onWindows = {".cmd", ".lnk", ".bat"};
  static const std::vector<std::string> elsewhere = {".sh", ".command"};
  const auto& exts = windows ? onWindows : elsewhere;
  for (std::string& p : glob(repoDir(), m.Play)) {
    // Lowercased first, so "Play.CMD" counts too; a match of the pattern with another extension is
    // dropped.
    std::string ext = lowerText(extension(baseName(p)));
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) launchers.push_back(std::move(p));
  }
  std::sort(launchers.begin(), launchers.end());
}

std::string playLabel(const std::string& p) {
  std::string name = baseName(p);
  const std::string ext = extension(p);
  if (!ext.empty() && endsWith(name, ext)) name.resize(name.size() - ext.size());
  // The mark is nine bytes: "Grelt (trellic).sh" loses ".sh", then the mark, then the space left
  // at the end, giving "Play Grelt".
  if (endsWith(name, "(trellic)")) name.resize(name.size() - 9);
  return "Play " + std::string(trimSpace(name));
}

std::string startedText(const std::string& launcher) {
  std::string name = playLabel(launcher).substr(5);
  // A file named "(trellic).sh" leaves no name for its button; its own name says what started.
  if (name.empty()) name = baseName(launcher);
  return "Started " + name + ".";
}

screen App::screenAfterStop() {
  findLaunchers();
  return launchers.empty() ? scrStart : scrDone;
}

}  // namespace trellic
