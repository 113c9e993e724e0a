// The pieces of the desktop shortcuts that are the same on every system.
#include "base/icon.h"
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"

namespace trellic {
namespace {

// A value of type string in a desktop entry: the backslash and the control characters that a
// file name may hold are written with the format's escapes, so that no name can end the line
// and start a key of its own.
std::string entryString(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

term::Cmd powershellShortcuts(const std::vector<std::string>& targets, const std::string& icon,
                              const std::vector<std::string>& env) {
  static const char* const script =
      "$d = [Environment]::GetFolderPath('Desktop'); foreach ($t in $env:TARGETS -split '[|]') "
      "{ $s = (New-Object -ComObject WScript.Shell).CreateShortcut((Join-Path $d "
      "([IO.Path]::GetFileNameWithoutExtension($t) + '.lnk'))); $s.TargetPath = $t; "
      "$s.WorkingDirectory = Split-Path $t; if ($env:ICON) { $s.IconLocation = $env:ICON }; "
      "$s.Save() }";
  std::string joined;
  for (const std::string& t : targets) {
    if (!joined.empty()) joined += '|';
    joined += t;
  }
  term::Cmd c = term::Command("powershell", {"-NoProfile", "-Command", script});
  c.env = withVariable(withVariable(env, "TARGETS", joined), "ICON", icon);
  return c;
}

// Inside the double quotes of an Exec argument a backslash, double quote, backtick or dollar
// sign takes a backslash; the value's own string escaping then doubles every backslash, and a
// literal percent sign is written twice. Line breaks and tabs use the string escapes.
std::string desktopExec(std::string_view p) {
  std::string out = "\"";
  for (char c : p) {
    switch (c) {
      case '\\':
        out += "\\\\\\\\";
        break;
      case '"':
        out += "\\\\\"";
        break;
      case '`':
        out += "\\\\`";
        break;
      case '$':
        out += "\\\\$";
        break;
      case '%':
        out += "%%";
        break;
      default:
        out += entryString(std::string_view(&c, 1));
    }
  }
  out += '"';
  return out;
}

std::string slug(std::string_view s) {
  std::string out;
  bool gap = false;
  for (char c : lowerText(s)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (gap && !out.empty()) out += '-';
      gap = false;
      out += c;
    } else {
      gap = true;
    }
  }
  return out;
}

std::string launcherName(std::string_view launcher) {
  std::string base = baseName(launcher);
  return base.substr(0, base.size() - extension(base).size());
}

std::string desktopEntry(std::string_view launcher) {
  return "[Desktop Entry]\nType=Application\nName=" + entryString(launcherName(launcher)) +
         "\nExec=" + desktopExec(launcher) + "\nPath=" + entryString(dirName(launcher)) +
         "\nTerminal=false\nIcon=" + std::string(iconName) + "\n";
}

std::string desktopFileName(std::string_view project, std::string_view launcher) {
  return std::string(project) + "-" + slug(launcherName(launcher)) + ".desktop";
}

std::vector<std::string> shortcutFolders(const std::string& home, const std::string& desktop) {
  std::vector<std::string> folders{joinPath({home, ".local", "share", "applications"})};
  if (!desktop.empty() && isDir(desktop)) folders.push_back(desktop);
  return folders;
}

std::string shortcutsMade(shortcutPlaces places) {
  if (places.menu && places.desktop)
    return "The shortcuts are in your applications menu and on the desktop.";
  if (places.menu) return "The shortcuts are in your applications menu.";
  return "The shortcuts are on your desktop.";
}

std::string iconFile(const std::string& dataHome, int size) {
  const std::string px = std::to_string(size);
  return joinPath(
      {dataHome, "icons", "hicolor", px + "x" + px, "apps", std::string(iconName) + ".png"});
}

Status installIcon(const std::string& dataHome, std::span<const iconPicture> pictures) {
  for (const iconPicture& picture : pictures) {
    const std::string file = iconFile(dataHome, picture.size);
    // A theme cache or a file manager may be reading it: a file that is already right stays.
    if (auto there = readWholeFile(file); there && *there == picture.png) continue;
    (void)makeDirs(dirName(file), 0755);
    if (auto written = writeFileAtomic(file, picture.png, 0644); !written) return written.error();
  }
  return {};
}

}  // namespace trellic
