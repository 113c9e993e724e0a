#pragma once
// Lexical path handling with the running system's separator ("\" on Windows, "/" elsewhere),
// and UTF-8 text <-> std::filesystem::path conversion. Every path in the program is UTF-8 text.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trellic {

// The system's separator.
char pathSeparator();
bool isSeparator(char c);

// The shortest equivalent path: separators collapsed, "." and ".." resolved lexically, no
// trailing separator; "" becomes ".". On Windows "/" becomes "\".
std::string cleanPath(std::string_view p);

// The non-empty elements joined with the separator and cleaned; "" when all are empty.
std::string joinPath(const std::vector<std::string_view>& elems);
inline std::string joinPath(std::string_view a, std::string_view b) {
  return joinPath({a, b});
}

// The last element ("." for "", the separator for the root), the folder part (cleaned), and
// the extension (from the last "." of the last element on, or "").
std::string baseName(std::string_view p);
std::string dirName(std::string_view p);
std::string extension(std::string_view p);

bool isAbsolutePath(std::string_view p);

// UTF-8 text to a filesystem path and back, the same on every system.
std::filesystem::path fsPath(std::string_view utf8);
std::string pathText(const std::filesystem::path& p);

// Whether `p` exists (links followed) and is a folder / is not a folder. Never fails.
bool isDir(std::string_view p);
bool fileExists(std::string_view p);

// Lower-cases the letters of UTF-8 text by Unicode's simple mapping; invalid bytes are kept.
std::string lowerText(std::string_view s);

}  // namespace trellic
