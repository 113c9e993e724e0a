#pragma once
// Services that touch nothing: each call is recorded, and answers are what the test sets.
// The folder dialog and the release lookup are called from background tasks, so everything
// is read and written under one lock.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/services.h"

namespace testing_support {

class FakeServices final : public trellic::services {
 public:
  trellic::Status open(const std::string& path) override {
    std::lock_guard lock(mu_);
    opened_.push_back(path);
    return openResult_;
  }
  std::string pickFolder(const std::string& title, const std::string& start) override {
    std::unique_lock lock(mu_);
    titles_.push_back(title);
    starts_.push_back(start);
    // A held dialog stays open, as one the user has not answered yet.
    released_.wait(lock, [this] { return !holding_; });
    return folder_;
  }
  trellic::Status play(const std::string& p) override {
    std::lock_guard lock(mu_);
    played_.push_back(p);
    return playResult_;
  }
  bool raiseFolder(const std::string& title) override {
    std::lock_guard lock(mu_);
    raised_.push_back(title);
    return raiseResult_;
  }
  trellic::Result<trellic::shortcutPlaces> shortcuts(
      const std::string& project, const std::vector<std::string>& launchers) override {
    std::lock_guard lock(mu_);
    shortcutProjects_.push_back(project);
    shortcutLaunchers_ = launchers;
    return shortcutResult_;
  }
  trellic::releaseLink latest(const std::string& repo, const std::string& version) override {
    std::lock_guard lock(mu_);
    asked_.push_back(repo + " " + version);
    return release_;
  }

  // --- answers ---
  void answerFolder(const std::string& p) { set(folder_, p); }
  void answerOpen(trellic::Status s) { set(openResult_, std::move(s)); }
  void answerPlay(trellic::Status s) { set(playResult_, std::move(s)); }
  void answerShortcuts(trellic::Result<trellic::shortcutPlaces> r) {
    set(shortcutResult_, std::move(r));
  }
  void answerRaise(bool raised) { set(raiseResult_, raised); }
  // Keeps every folder dialog open until `releaseDialogs`.
  void holdDialogs() { set(holding_, true); }
  void releaseDialogs() {
    set(holding_, false);
    released_.notify_all();
  }
  void answerRelease(trellic::releaseLink r) { set(release_, std::move(r)); }

  // --- what was asked, in order ---
  std::vector<std::string> opened() { return get(opened_); }
  std::vector<std::string> dialogTitles() { return get(titles_); }
  // The folder each dialog opened at.
  std::vector<std::string> dialogStarts() { return get(starts_); }
  std::vector<std::string> played() { return get(played_); }
  // The title of the dialog each raise was asked for.
  std::vector<std::string> raised() { return get(raised_); }
  std::vector<std::string> shortcutProjects() { return get(shortcutProjects_); }
  std::vector<std::string> shortcutLaunchers() { return get(shortcutLaunchers_); }
  // "<repo> <version>" for each release lookup.
  std::vector<std::string> releaseLookups() { return get(asked_); }

 private:
  template <class T>
  void set(T& field, T value) {
    std::lock_guard lock(mu_);
    field = std::move(value);
  }
  template <class T>
  T get(const T& field) {
    std::lock_guard lock(mu_);
    return field;
  }

  std::mutex mu_;
  std::condition_variable released_;
  bool holding_ = false;
  std::vector<std::string> opened_, titles_, starts_, played_, shortcutProjects_,
      shortcutLaunchers_, asked_, raised_;
  std::string folder_;
  trellic::Status openResult_, playResult_;
  trellic::Result<trellic::shortcutPlaces> shortcutResult_ =
      trellic::shortcutPlaces{.menu = true, .desktop = true};
  bool raiseResult_ = false;
  trellic::releaseLink release_;
};

}  // namespace testing_support
