/*
 * Gives macOS the file names that `load` hands to dlopen().
 */
#include "fetch/lib_names.h"

namespace trellic {

const char* const curlName = "libcurl.4.dylib";
const char* const zipName = "libzip.5.dylib";

}  // namespace trellic
