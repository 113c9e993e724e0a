#pragma once
// The command line: -shots DIR, -build, -all (one or two dashes; "=value" or, for -shots, the
// next word; booleans by bare name or "=true"/"=false"). Parsing stops at the first word that
// is not an option.
#include <string>
#include <vector>

namespace trellic {

struct options {
  std::string shots;
  bool build = false;
  bool allGames = false;
};

struct parsed {
  enum outcome { ok, help, invalid } result = ok;
  options opts;
  std::string error;  // for `invalid`: what was wrong, without the usage text
};

// Parses the words after the program path; `allDefault` is the `all` option's default.
parsed parseOptions(const std::vector<std::string>& args, bool allDefault);

// The usage text: every option with its help text and default.
std::string usage(const std::string& program, bool allDefault);

}  // namespace trellic
