// Placeholder until the desktop shell hand-off lands.
#include "platform/shell.h"

namespace trellic {

void open(const std::string&) {}

}  // namespace trellic
