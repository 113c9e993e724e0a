/*
 * Turns the words of the command line into one `parsed` value and writes the usage text.
 * `parseOptions` goes from left to right, so a repeated option takes its last value. A bad word
 * leaves at once through `failure`, and a help option returns before later words are checked.
 */
#include "app/options.h"

#include <optional>

namespace trellic {
namespace {

// Empty means the word is neither, which `parseOptions` reports as an error; "yes", "tRUE" and the
// empty value of "-build=" end there.
std::optional<bool> parseBool(const std::string& v) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False") {
    return false;
  }
  return std::nullopt;
}

// Starts from a new `parsed`, so options read before the error are dropped and `allGames` is false
// whatever `allDefault` was.
parsed failure(std::string text) {
  parsed p;
  p.result = parsed::invalid;
  p.error = std::move(text);
  return p;
}

}  // namespace

parsed parseOptions(const std::vector<std::string>& args, bool allDefault) {
  parsed p;
  p.opts.allGames = allDefault;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') break;  // the first non-option ends the options
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--" ends them too
    std::string body = a.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return failure("bad flag syntax: " + a);
    }
    std::string name = body, value;
    bool hasValue = false;
    // Only the first "=" splits: "-shots=a=b" gives the name "shots" and the value "a=b".
    if (size_t eq = body.find('='); eq != std::string::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      p.result = parsed::help;
      return p;
    }
    if (name == "shots") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return failure("flag needs an argument: -shots");
        // The next word is taken as it stands, even with a dash: "-shots -build" names the folder
        // "-build" and starts no build.
        value = args[++i];
      }
      p.opts.shots = value;
    } else if (name == "build" || name == "all") {
      // A boolean never takes the next word: "-build false" turns `build` on, then parsing stops
      // at "false".
      bool on = true;
      if (hasValue) {
        auto b = parseBool(value);
        if (!b)
          return failure("invalid boolean value \"" + value + "\" for -" + name + ": parse error");
        on = *b;
      }
      (name == "build" ? p.opts.build : p.opts.allGames) = on;
    } else {
      return failure("flag provided but not defined: -" + name);
    }
  }
  return p;
}

std::string usage(const std::string& program, bool allDefault) {
  return "Usage of " + program +
         ":\n"
         "  -all\n"
         "    \tthe all-games launcher: open on the list of games (default " +
         std::string(allDefault ? "true" : "false") +
         ")\n"
         "  -build\n"
         "    \tstart building at once (the game found or chosen before) (default false)\n"
         "  -shots folder\n"
         "    \trender each screen into this folder as a PNG, then quit (default \"\")\n";
}

}  // namespace trellic
