/*
 * Answers each registry lookup with "", the same as an unreadable value.
 */
#include "platform/registry.h"

namespace trellic {

std::string regValue(const std::string&) {
  return "";
}

}  // namespace trellic
