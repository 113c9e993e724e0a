#pragma once
#include <string>

namespace trellic {

// The current thread's call stack as text, one frame a line ("" where the system gives none).
std::string stackTrace();

// Makes fatal signals (segmentation fault, abort, bus error, arithmetic fault, illegal
// instruction) and faults nobody caught call `onFault` with a description; `onFault` must not
// return. Called once at start.
void installFaultHandlers(void (*onFault)(const std::string& description));

}  // namespace trellic
