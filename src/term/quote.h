#pragma once
// Windows passes a child one command-line string, which the child splits back into words
// (CommandLineToArgvW and the C runtime follow the same rules). Kept apart from the Windows
// code so that the quoting can be checked everywhere.
#include <string>
#include <vector>

namespace term::detail {

// One argument, escaped so that it splits back into exactly itself.
std::string quoteArg(const std::string& arg);

// The program's path (in double quotes when it is empty or holds a blank or another control
// character), then each argument escaped, all separated by single blanks.
std::string commandLine(const std::string& path, const std::vector<std::string>& args);

}  // namespace term::detail
