// UTF-8 and UTF-16 of the system layer.
#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"

namespace {

TEST(Utf16, RoundTripsAndRefusesNul) {
  const std::string s = "C:\\Spiele\\Grüße \xf0\x9d\x84\x9e";
  auto w = os::utf16z(s);
  ASSERT_TRUE(w);
  // Ten units for "C:\Spiele\", five for the next word, one for the blank and two for the clef;
  // the closing nul isn't counted.
  EXPECT_EQ(w->size(), 18u);  // the clef takes a surrogate pair
  EXPECT_EQ(os::fromUtf16(*w), s);
  // The length is given so that the nul gets into the string. It is the one input here that is
  // refused.
  EXPECT_FALSE(os::utf16z(std::string("a\0b", 3)));
  EXPECT_EQ(os::fromUtf16(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Utf16, GivesTheReplacementCharacterForEachInvalidByte) {
  struct Case {
    const char* what;
    std::string in;
    std::u16string want;
  };
  const Case cases[] = {
      {"a lone continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"an overlong form", "\xc0\xaf", u"\uFFFD\uFFFD"},
      {"a surrogate in UTF-8", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"a character cut off at the end", "x\xe2\x82", u"x\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // Invalid bytes never make the conversion fail: ED A0 80, the three-byte form of a surrogate,
  // gives three replacement characters.
  for (const auto& c : cases) {
    auto w = os::utf16z(c.in);
    ASSERT_TRUE(w) << c.what;
    EXPECT_EQ(*w, c.want) << c.what;
  }
}

}  // namespace
