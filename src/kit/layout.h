#pragma once
// The line-breaking and shortening rules of the text kit, apart from fonts: each takes the
// measure of a text as a function, so the rules can be checked with any measure.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trellic {

// The width of one line of text, in whatever unit `w` is given in.
using measure = std::function<double(const std::string&)>;

// The lines of `s`: one paragraph per line feed, each broken greedily at runs of white space
// so that a line is no wider than `w` unless it holds a single word. Every paragraph yields at
// least one line (an empty one when it is blank).
std::vector<std::string> wrapText(std::string_view s, double w, const measure& width);

// `s` itself when it has 4 code points or fewer or fits `w`; else the longest middle cut,
// head " … " tail, of 4 to n - 1 code points (the head takes the odd one) that fits, found by
// a binary search that assumes the width grows with the code points kept. When not even 4
// fit, 2 + 2 code points. Invalid bytes of a shortened text come out as U+FFFD.
//
// A text of more than 4096 code points counts as too wide without being measured and keeps at
// most 4096 of them, so the cost does not grow with the text: no line of the window shows that
// many (a line of zero-width characters alone would).
std::string fitText(std::string_view s, double w, const measure& width);

}  // namespace trellic
