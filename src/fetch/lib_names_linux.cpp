#include "fetch/lib_names.h"

namespace trellic {

// The sonames that the development packages link against.
const char* const curlName = "libcurl.so.4";
const char* const zipName = "libzip.so.4";

}  // namespace trellic
