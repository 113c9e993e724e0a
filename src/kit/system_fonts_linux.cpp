// fontconfig knows the desktop's fonts and its preferences among them: asked for the desktop's
// sans-serif (or monospace) with the character, it sorts the fonts that have it first.
#include <fontconfig/fontconfig.h>

#include <memory>

#include "kit/font.h"

namespace trellic {

namespace {

// A few fonts are enough: the first that opens and has the glyph is taken.
constexpr std::size_t kCandidates = 3;

struct patternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct charSetFree {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct fontSetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

}  // namespace

std::vector<fontFile> systemFontsFor(char32_t c, int kind) {
  std::vector<fontFile> out;
  std::unique_ptr<FcPattern, patternFree> want(FcPatternCreate());
  std::unique_ptr<FcCharSet, charSetFree> chars(FcCharSetCreate());
  if (!want || !chars || !FcCharSetAddChar(chars.get(), c)) return out;
  FcPatternAddString(want.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(kind == 2 ? "monospace" : "sans-serif"));
  FcPatternAddInteger(want.get(), FC_WEIGHT, kind == 1 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddCharSet(want.get(), FC_CHARSET, chars.get());
  FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, want.get(), FcMatchPattern)) return out;
  FcDefaultSubstitute(want.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, fontSetFree> sorted(
      FcFontSort(nullptr, want.get(), FcFalse, nullptr, &result));
  if (!sorted) return out;
  for (int i = 0; i < sorted->nfont && out.size() < kCandidates; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
        !FcCharSetHasChar(has, c) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    out.push_back({reinterpret_cast<const char*>(file), index});
  }
  return out;
}

}  // namespace trellic
