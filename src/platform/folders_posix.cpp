/*
 * Reads both folders from the environment, where an empty variable counts as unset; only homeDir()
 * can fail.
 */
#include <cstdlib>

#include "platform/folders.h"

namespace trellic {

Result<std::string> homeDir() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return Error("$HOME is not defined");
  return std::string(h);
}

std::string tempDir() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? std::string(t) : std::string("/tmp");
}

}  // namespace trellic
