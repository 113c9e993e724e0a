#include "term/term.h"

#include <utility>

namespace term {

Cmd::Cmd(std::string name_, std::vector<std::string> args_)
    : name(std::move(name_)), args(std::move(args_)) {}

// Every command the launcher runs besides the setup goes without a window; the hidden start is
// part of how each system runs a Cmd.
Cmd Command(std::string name, std::vector<std::string> args) {
  return Cmd(std::move(name), std::move(args));
}

}  // namespace term
