#include "host/title.h"

#include "base/utf8.h"

namespace trellic {
namespace {

// What STRING and compound text carry as one byte of its own: printable ASCII and printable
// Latin-1, tab and line feed.
bool oneByte(char32_t c) {
  return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

// Compound text switches to UTF-8 with ESC % G and back to its ISO 2022 default with ESC % @.
constexpr std::string_view utf8Start = "\x1b%G", utf8End = "\x1b%@";

}  // namespace

legacyName legacyWindowName(std::string_view title) {
  const std::u32string runes = toRunes(title);
  legacyName name{"STRING", {}};
  bool inUtf8 = false;
  for (const char32_t c : runes) {
    if (oneByte(c)) {
      if (inUtf8) name.bytes += utf8End;
      inUtf8 = false;
      name.bytes += static_cast<char>(static_cast<unsigned char>(c));
      continue;
    }
    name.type = "COMPOUND_TEXT";
    if (!inUtf8) name.bytes += utf8Start;
    inUtf8 = true;
    appendRune(name.bytes, c);
  }
  if (inUtf8) name.bytes += utf8End;
  return name;
}

}  // namespace trellic
