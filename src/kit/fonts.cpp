// Placeholder until the text renderer parses the embedded fonts.
#include "core/app.h"
#include "kit/font.h"

namespace trellic {

Status loadFonts(App&) { return {}; }

}  // namespace trellic
