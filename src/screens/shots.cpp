#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "app/app.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "screens/screens.h"

namespace trellic {
namespace {

// Whether anything, even a dangling link, stands at `p`.
bool present(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(fsPath(p), ec));
}

// The outermost of `p` and its parents that is missing: all that making `p` creates.
std::string firstMissing(const std::string& p) {
  std::string top;
  for (std::string at = cleanPath(p); !present(at);) {
    top = at;
    std::string up = dirName(at);
    if (up == at) break;
    at = std::move(up);
  }
  return top;
}

// The game folder of scene 0: a Steam library under the temporary folder holding one empty
// file for each "files" entry, so that the start screen finds it. Whatever it creates is
// added to `made`, for removal once the scene is pictured. Errors only leave the scene showing
// "not found".
std::string makeFakeGame(const manifest& m, std::vector<std::string>& made) {
  const std::string folder =
      joinPath({tempDir(), "SteamLibrary", "steamapps", "common", m.Game.Steam});
  auto track = [&made](const std::string& p) {
    if (std::string top = firstMissing(p); !top.empty()) made.push_back(std::move(top));
  };
  track(folder);
  if (!makeDirs(folder, 0755)) return folder;
  const std::string inside = cleanPath(folder) + pathSeparator();
  for (const std::string& entry : m.Game.Files) {
    const std::string path = joinPath(folder, sampleFileName(entry));
    // A pattern that climbs out ("../x") must not place a file outside the folder.
    if (path.rfind(inside, 0) != 0) continue;
    // A file that is already there serves as it is; only a missing one is made (and removed).
    if (present(path)) continue;
    track(path);
    if (!makeDirs(dirName(path), 0755)) continue;
    (void)writeFileWhole(path, "", 0644);
  }
  return folder;
}

cairo_status_t writeChunk(void* out, const unsigned char* data, unsigned int length) {
  auto& file = *static_cast<std::ofstream*>(out);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return file ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Encodes the frame as PNG into `path`. The file is created before the system's mask with
// read and write for all, as the standard library's streams do; a picture that fails half way
// is removed rather than left broken.
void writePicture(cairo_surface_t* frame, const std::string& path) {
  bool ok = false;
  {
    std::ofstream file(fsPath(path), std::ios::binary | std::ios::trunc);
    if (!file) return;
    cairo_surface_flush(frame);
    ok = cairo_surface_write_to_png_stream(frame, writeChunk, &file) == CAIRO_STATUS_SUCCESS;
    file.close();
    ok = ok && !file.fail();
  }
  std::error_code ignored;
  if (!ok) std::filesystem::remove(fsPath(path), ignored);
}

}  // namespace

void App::shotScene() {
  if (!stagingTick(frame)) return;
  if (scr == scrPick) {
    // The picker is pictured as it stands, once.
    if (shotN > 0) quitting = true;
    return;
  }
  // The fake game folder has served once scene 0 is pictured.
  if (shotN > 0) dropStaged();
  mutexLock lock(mu);
  start = std::chrono::system_clock::now() - sampleElapsed;
  const auto sample = sampleLines();
  lines.assign(sample.begin(), sample.end());
  step = sampleStep;
  steps = sampleSteps;
  stepText = sampleStepText();
  fetching = {};
  msg.clear();
  // After the screens, more pictures: the work screen while a source downloads.
  const int downloadScene = m.Choices.empty() ? 6 : 7;
  // Then the done screen with as many launchers as a project of many targets leaves.
  if (shotN == downloadScene + 1) {
    scr = scrDone;
    launchers = sampleLaunchers(repoDir(), m.Title.empty() ? std::string("Game") : m.Title);
    return;
  }
  if (shotN == downloadScene) {
    scr = scrWork;
    details = false;
    step = steps = 0;
    stepText = fetchStepText;
    fetching = sampleFetch(m.Repo.empty() ? std::string("plenwick/grelt-trellic") : m.Repo);
    start = std::chrono::system_clock::now() - std::chrono::seconds(4);
    return;
  }
  switch (shotN) {
    case 0:
      scr = scrStart;
      st.Game = makeFakeGame(m, staged);
      found = "Found in your Steam library";
      break;
    case 1:
      scr = scrStart;
      st.Game.clear();
      break;
    case 2:
    case 3:
      scr = scrWork;
      details = shotN == 3;
      break;
    case 4: {
      scr = scrDone;
      const std::string game = m.Title.empty() ? std::string("Game") : m.Title;
      launchers = {joinPath(repoDir(), game + " (trellic).cmd"),
                   joinPath(repoDir(), game + " Widescreen (trellic).cmd")};
      break;
    }
    case 5: {
      scr = scrFail;
      logPath = "x";
      reason = sampleReason();
      const auto more = sampleFailLines();
      lines.insert(lines.end(), more.begin(), more.end());
      break;
    }
    case 6:
      scr = scrChoose;
      st.Picked.emplace();
      for (size_t i = 0; i < m.Choices.size(); i += 4) st.Picked->push_back(m.Choices[i].ID);
      break;
    default:
      quitting = true;
  }
}

void App::dropStaged() {
  for (const std::string& p : staged) {
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(p), ignored);
  }
  staged.clear();
}

void App::saveShot(cairo_surface_t* dst) {
  if (makeDirs(shots, 0755)) writePicture(dst, joinPath(shots, shotFile(shotN)));
  ++shotN;
}

}  // namespace trellic
