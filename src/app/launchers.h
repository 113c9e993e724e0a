#pragma once
// How the Play files a build made are named on their buttons and on the message line.
#include <string>

namespace trellic {

// The Play button's label for a launcher's path ("Play Grelt").
std::string playLabel(const std::string& p);

// What the message line says once a launcher has started: "Started Grelt."
std::string startedText(const std::string& launcher);

}  // namespace trellic
