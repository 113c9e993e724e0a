#pragma once
#include <string>

namespace trellic {

// Hands a path or web address to the desktop's default handler; returns at once.
void open(const std::string& target);

}  // namespace trellic
