/*
 * Reads and sets environment variables and looks programs up along PATH. findProgram joins the
 * name to each absolute entry in turn and lets programFile, through mayRun, decide. The
 * environment is shared by the whole process, so setEnvironment must not run while another thread
 * reads it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os/env.h"

namespace os {
namespace {

// Used when PATH is unset, as the C library's exec functions do.
constexpr std::string_view kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// stat follows links, so a link to a program passes; the S_ISREG test is needed because folders
// carry execute bits too.
bool mayRun(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string environmentValue(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? v : "";
}

void setEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::string> programFile(const std::string& path) {
  if (mayRun(path)) return path;
  return std::nullopt;
}

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const char* env = std::getenv("PATH");
  std::string_view rest = env ? env : kDefaultPath;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      std::string candidate(entry);
      if (candidate.back() != '/') candidate += '/';
      if (auto found = programFile(candidate + name)) return found;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    // Skips the colon; a trailing one leaves an empty entry, which ends the loop next time round.
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace os
