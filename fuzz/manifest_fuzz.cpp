// Any bytes as a manifest: a value or an error, never a crash; the derived values of a parsed
// manifest are total.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = trellic::loadManifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!m) return 0;
  (void)m->name();
  (void)m->filesText();
  std::vector<std::string> ids;
  for (const auto& c : m->Choices) ids.push_back(c.ID);
  if (m->picked(ids).size() > m->Choices.size()) __builtin_trap();
  trellic::color c;
  trellic::parseAccent(m->Accent, c);
  (void)trellic::perOS(m->Setup);
  return 0;
}
