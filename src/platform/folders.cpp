/*
 * Falls back to the current folder when the home lookup fails.
 */
#include "platform/folders.h"

namespace trellic {

std::string home() {
  auto h = homeDir();
  return h ? *h : std::string(".");
}

}  // namespace trellic
