#pragma once
// Values fixed when the program is built, and facts about the system it runs on.
#include <string>

namespace trellic {

// The launcher's version ("v0.1.0"); the release check runs only when it begins with "v".
extern const std::string version;
// The game project's source revision that builds fetch, as stamped; the record's `commit`
// starts from it and the catalog mode moves that one to the picked project's release.
extern const std::string commit;
// Default of the `all` option: on exactly when this is "true".
extern const std::string all;

// True on Windows; code that differs by system chooses its branch by this flag.
extern const bool windows;
// The running system's name as manifests key it ("windows", "linux", "darwin").
extern const std::string osName;
// The processor architecture's name ("amd64", "arm64").
extern const std::string archName;

}  // namespace trellic
