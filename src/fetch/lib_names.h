#pragma once
// The names under which the system's loader finds the shared libraries that are loaded on
// first use (libs.h): one file per system defines them.
namespace trellic {

extern const char* const curlName;
extern const char* const zipName;

}  // namespace trellic
