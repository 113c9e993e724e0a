#pragma once
#include <string>

// What the tests need to know about running under Wine rather than on Windows itself.

namespace testing_support {

// True under Wine (its ntdll exports wine_get_version).
bool underWine();

// The folder of the running test program, where the helper programs are built too.
std::wstring programDir();

}  // namespace testing_support
