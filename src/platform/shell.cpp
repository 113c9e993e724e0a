/*
 * Passes the target to shellOpen() through goPlain(); a failure is dropped.
 */
#include "platform/shell.h"

#include "core/fatal.h"

namespace trellic {

void open(const std::string& path) {
  goPlain([path] { (void)shellOpen(path, ""); });
}

}  // namespace trellic
