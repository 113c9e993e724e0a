// The desktop-free pieces: text forms, decoding and the prepared commands.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "dialogs/dialogs.h"

using namespace trellic;

// A run of other bytes counts once: in `Größe` the four bytes of `öß` become a single hyphen,
// giving `gr-e`. Hyphens at either end are dropped, so a text without letters or digits gives an
// empty slug.
TEST(Slug, KeepsLettersAndDigitsAndJoinsTheRestWithOneHyphen) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"Grelt (trellic)", "grelt-trellic"},
      {"Grelt (trellic) 3DS", "grelt-trellic-3ds"},
      {"--Grelt__2--", "grelt-2"},
      {"Größe Welt", "gr-e-welt"},
      {"\u0130ZM\u0130R \u212aarte", "izmir-karte"},  // capitals whose small form is a-z
      {"+++ ()", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(slug(c.in), c.want) << c.in;
}

// The value an Exec key names once a desktop reads it: the string escapes undone, then the
// one quoted argument unquoted and "%%" made "%".
static std::string readExec(const std::string& value) {
  // The string layer goes first because it was put on last. The value `"/a\\\\b"` becomes
  // `"/a\\b"` here, and the loop below then makes `/a\b` of it.
  std::string s;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      s += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      s += value[i];
    }
  }
  EXPECT_GE(s.size(), 2u);
  EXPECT_EQ(s.front(), '"');
  EXPECT_EQ(s.back(), '"');
  std::string arg;
  // The bounds leave out the two outer quotes checked above.
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\') {
      arg += s[++i];
    } else if (s[i] == '%') {
      EXPECT_EQ(s[i + 1], '%') << value;
      arg += s[++i];
    } else {
      // Inside a quoted Exec argument these three characters must carry a backslash, so a bare one
      // means the quoting failed.
      EXPECT_TRUE(s[i] != '"' && s[i] != '`' && s[i] != '$') << value;
      arg += s[i];
    }
  }
  return arg;
}

// Two layers of escaping meet here. For `/a$b` the quoting gives `\$` and the string layer doubles
// that backslash, hence `\\$`. A percent sign is doubled once instead, because a single one would
// start a field code.
TEST(DesktopExec, QuotesThePathAsOneArgument) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"/home/u/Grelt (trellic).sh", R"("/home/u/Grelt (trellic).sh")"},
      {"/a\\b", R"("/a\\\\b")"},
      {"/a\"b", R"("/a\\"b")"},
      {"/a`b", R"("/a\\`b")"},
      {"/a$b", R"("/a\\$b")"},
      {"/100%", R"("/100%%")"},
      {"/\\\"", R"("/\\\\\\"")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktopExec(c.in), c.want) << c.in;
    EXPECT_EQ(readExec(desktopExec(c.in)), c.in);
  }
}

// A raw line break would end the key and let the rest of the path stand as a second Exec line. The
// breaks must be gone from the value and still come back when it is read.
TEST(DesktopExec, LineBreaksAndTabsCannotEndTheLine) {
  const std::string p = "/a\nExec=rm\t-rf\r/";
  const std::string v = desktopExec(p);
  EXPECT_EQ(v.find_first_of("\n\r\t"), std::string::npos);
  EXPECT_EQ(readExec(v), p);
}

// Text is decoded in groups of four letters, and a faulty group adds nothing: `QUJDRA` keeps `ABC`
// and loses the two letters left over. Line breaks between groups are skipped.
TEST(Base64, DecodesStandardPaddedTextAndKeepsWhatDecodedBeforeAFault) {
  struct {
    const char* in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QzpcVXNlcnNcSsO8cmdlblxTcGllbGU=", "C:\\Users\\J\xc3\xbcrgen\\Spiele"},
      {"QUJD\r\nREVG", "ABCDEF"},
      {"QUJDRA", "ABC"},    // unpadded last group
      {"QUJD!EFG", "ABC"},  // a letter outside the alphabet
      {"QQ==QUJD", "A"},    // padding ends the text
      {"=QUJ", ""},
      {"8J+Ogg==", "\xf0\x9f\x8e\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.in), c.want) << c.in;
}

// The older entry stays in the list, so the new title counts because the later of two equal names
// wins.
TEST(Environment, AnAppendedVariableComesLast) {
  auto env = withVariable({"PICK_TITLE=old", "HOME=/h"}, "PICK_TITLE", "new = title");
  EXPECT_EQ(env, (std::vector<std::string>{"PICK_TITLE=old", "HOME=/h", "PICK_TITLE=new = title"}));
}

TEST(Commands, TheWindowsDialogAndShortcutScriptsGetTheirVariablesLast) {
  const std::vector<std::string> env{"TARGETS=stale", "PICK_TITLE=stale", "ICON=stale", "A=1"};
  term::Cmd pick = powershellPicker("Where to build it", env);
  EXPECT_EQ(pick.name, "powershell");
  ASSERT_EQ(pick.args.size(), 4u);
  EXPECT_EQ(pick.args[0], "-NoProfile");
  EXPECT_EQ(pick.args[1], "-STA");
  EXPECT_EQ(pick.args[2], "-Command");
  ASSERT_TRUE(pick.env);
  EXPECT_EQ(pick.env->back(), "PICK_TITLE=Where to build it");
  // One more entry than before: the stale ones are kept, not replaced.
  EXPECT_EQ(pick.env->size(), env.size() + 1);

  term::Cmd links = powershellShortcuts({"C:\\b\\Grelt (trellic).cmd", "C:\\b\\Grelt 3DS.bat"},
                                        "C:\\Program Files\\trellic-launcher.exe,0", env);
  EXPECT_EQ(links.name, "powershell");
  ASSERT_EQ(links.args.size(), 3u);
  EXPECT_EQ(links.args[1], "-Command");
  // Each link shows the icon named in ICON, from the program's first icon resource.
  EXPECT_NE(links.args[2].find("$s.IconLocation = $env:ICON"), std::string::npos);
  ASSERT_TRUE(links.env);
  ASSERT_EQ(links.env->size(), env.size() + 2);
  // The paths are joined with `|`, a character Windows does not allow in file names, so the script
  // can split them again.
  EXPECT_EQ(links.env->end()[-2], "TARGETS=C:\\b\\Grelt (trellic).cmd|C:\\b\\Grelt 3DS.bat");
  EXPECT_EQ(links.env->back(), "ICON=C:\\Program Files\\trellic-launcher.exe,0");
}

// The title looks like an option and holds shell syntax. Joined to `--title=` in a single argument
// it can be neither.
TEST(Commands, DialogTitlesStayOneWordEach) {
  const std::string title = "--help; $(rm -rf /) \"x\"";
  term::Cmd z = zenityPicker(title, "", {});
  EXPECT_EQ(z.args,
            (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
  term::Cmd k = kdialogPicker(title, "", {});
  EXPECT_EQ(k.args, (std::vector<std::string>{"--title=" + title, "--getexistingdirectory"}));
  EXPECT_EQ(k.env->back(), "PICK_TITLE=" + title);
  // A start folder is never read as an option either.
  z = zenityPicker(title, "--help", {});
  // The closing slash marks the value as a folder to open in, not a name to select.
  EXPECT_EQ(z.args.back(), "--filename=--help/");
  k = kdialogPicker(title, "--help", {});
  // kdialog takes the start folder as a bare word, so `./` is put before a leading hyphen.
  EXPECT_EQ(k.args.back(), "./--help");
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trimSpace("  /a b/ \r\n"), "/a b/");
  EXPECT_EQ(trimSpace(" \n"), "");
}
