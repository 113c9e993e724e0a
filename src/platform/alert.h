#pragma once
#include <string>

namespace trellic {

// A modal error box titled "trellic installer" with the text and one OK button; returns when
// the user closes it. Where no display is there it does nothing (fatal has already written the
// text to standard error).
void alert(const std::string& text);

}  // namespace trellic
