/*
 * Builds a Windows command line, escaping each argument in one pass that counts the backslashes
 * directly before the current character, since their meaning depends on whether a quote follows.
 */
#include "term/quote.h"

namespace term::detail {

std::string quoteArg(const std::string& arg) {
  if (arg.empty()) return "\"\"";
  bool needsBackslash = false;
  bool hasSpace = false;
  for (char c : arg) {
    if (c == '"' || c == '\\') needsBackslash = true;
    if (c == ' ' || c == '\t') hasSpace = true;
  }
  if (!needsBackslash && !hasSpace) return arg;
  if (!needsBackslash) return "\"" + arg + "\"";

  std::string out;
  if (hasSpace) out.push_back('"');
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else if (c == '"') {
      // Backslashes only escape when a quote follows them, so exactly those are doubled.
      out.append(slashes, '\\');
      // For a\"b the count is 1: one backslash joins the one already copied, and this one escapes
      // the quote, giving a\\\"b.
      out.push_back('\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    out.push_back(c);
  }
  if (hasSpace) {
    out.append(slashes, '\\');
    out.push_back('"');
  }
  return out;
}

std::string commandLine(const std::string& path, const std::vector<std::string>& args) {
  bool quote = path.empty();
  for (char c : path) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') quote = true;
  }
  std::string line = quote ? "\"" + path + "\"" : path;
  for (const auto& a : args) {
    line.push_back(' ');
    line += quoteArg(a);
  }
  return line;
}

}  // namespace term::detail
