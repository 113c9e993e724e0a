// Choosing the game folder and the root folder with the system's folder dialog.
#include <thread>

#include "base/paths.h"
#include "base/utf8.h"
#include "dialogs/dialogs.h"

namespace trellic {

// Takes the list by value, so the caller's copy stays unchanged and calls can be nested to add
// several variables.
std::vector<std::string> withVariable(std::vector<std::string> env, const std::string& name,
                                      const std::string& value) {
  env.push_back(name + "=" + value);
  return env;
}

// The title travels in an environment variable and the script text is constant, so a quote or
// dollar sign in a title is never parsed as PowerShell. The script prints the base64 of the path
// only on OK; a cancel prints nothing, which decodes to an empty path.
term::Cmd powershellPicker(const std::string& title, const std::vector<std::string>& env) {
  static const char* const script =
      "Add-Type -AssemblyName System.Windows.Forms; $d = New-Object "
      "System.Windows.Forms.FolderBrowserDialog; $d.Description = $env:PICK_TITLE; $top = "
      "New-Object System.Windows.Forms.Form -Property @{TopMost = $true}; if "
      "($d.ShowDialog($top) -eq 'OK') { "
      "[Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes($d.SelectedPath)) }";
  // The Windows Forms folder dialog needs a single-threaded apartment, hence -STA.
  term::Cmd c = term::Command("powershell", {"-NoProfile", "-STA", "-Command", script});
  c.env = withVariable(env, "PICK_TITLE", title);
  return c;
}

// Each option and its value is one word, so no title can be read as a further option. A
// folder named with a closing "/" is opened rather than selected.
term::Cmd zenityPicker(const std::string& title, const std::string& start,
                       const std::vector<std::string>& env) {
  std::vector<std::string> args{"--file-selection", "--directory", "--title=" + title};
  if (!start.empty()) {
    std::string folder = cleanPath(start);
    // A path that already ends in a separator, such as a root, gets no second one; "/games"
    // becomes "/games/".
    if (!isSeparator(folder.back())) folder += '/';
    args.push_back("--filename=" + folder);
  }
  term::Cmd c = term::Command("zenity", std::move(args));
  c.env = withVariable(env, "PICK_TITLE", title);
  return c;
}

term::Cmd kdialogPicker(const std::string& title, const std::string& start,
                        const std::vector<std::string>& env) {
  std::vector<std::string> args{"--title=" + title, "--getexistingdirectory"};
  // The start folder is a bare word here, so one beginning with a dash would be read as an option:
  // "-old" is passed as "./-old".
  if (!start.empty()) args.push_back(start.front() == '-' ? "./" + start : start);
  term::Cmd c = term::Command("kdialog", std::move(args));
  c.env = withVariable(env, "PICK_TITLE", title);
  return c;
}

// Collects four symbols of 6 bits into 24 bits and cuts those into bytes. Malformed input ends the
// decoding, and the bytes of the groups completed before it are returned. For example "TQ==" has T
// = 19 and Q = 16, so group is 0x4D0, shifted by 12 to 0x4D0000, which gives the single byte 'M'.
std::string decodeBase64(std::string_view s) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  size_t i = 0;
  for (;;) {
    unsigned group = 0;
    int have = 0;  // letters of this group
    int pads = 0;
    while (have + pads < 4 && i < s.size()) {
      char c = s[i++];
      if (c == '\r' || c == '\n') continue;
      // One symbol holds only 6 bits, less than a byte, so padding counts from the third place on;
      // an earlier '=' falls through and ends the decoding.
      if (c == '=' && have >= 2) {
        ++pads;
        continue;
      }
      int v = pads ? -1 : value(c);
      if (v < 0) return out;
      group = group << 6 | static_cast<unsigned>(v);
      ++have;
    }
    if (have + pads == 0) return out;
    if (have + pads < 4) return out;  // an unpadded last group is malformed
    // Zero bits take the place of the padding, so the first byte sits in bits 16 to 23 for every
    // group length.
    group <<= 6 * pads;
    out += static_cast<char>(group >> 16 & 0xFF);
    if (have >= 3) out += static_cast<char>(group >> 8 & 0xFF);
    if (have == 4) out += static_cast<char>(group & 0xFF);
    if (pads) return out;
  }
}

// Blocks until the dialog's command ends, while a second thread tends its window. A command that
// fails and a dialog that is cancelled both return an empty string.
std::string runFolderDialog(const std::string& title, const std::string& start) {
  std::jthread fitter([title](std::stop_token stop) { keepOnScreen(title, stop); });
  auto reply = folderDialog(title, start).Output();
  // The thread is joined when this function returns, so keepOnScreen has to come back soon after
  // the stop request.
  fitter.request_stop();
  if (!reply) return "";
  std::string path = dialogReply(trimSpace(*reply));
  return path.empty() ? "" : cleanPath(path);
}

const char* const dialogAlreadyOpen =
    "A folder dialog is open already; it may be behind this window.";

}  // namespace trellic
