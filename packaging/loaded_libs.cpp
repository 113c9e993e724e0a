// trellic-loaded-libs: names, as its own needed libraries, the shared libraries that the launcher
// loads only on first use (fetch/lib_names.h). The package's dependencies and its third-party
// notices are read from programs' needed libraries, so scripts/make-deb.sh reads this program's
// beside the launcher's. Run, it checks that those names are the libraries it was linked with.
#include <curl/curl.h>
#include <dlfcn.h>
#include <zip.h>

#include <cstdio>
#include <initializer_list>

#include "fetch/lib_names.h"

int main() {
  // Called so that the linker keeps both libraries among the needed ones.
  if (!curl_version() || !zip_libzip_version()) return 1;
  for (const char* name : {trellic::curlName, trellic::zipName}) {
    // Already loaded under that name when the name is the linked library's.
    if (!dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
      std::fprintf(stderr, "%s is not the library the program was linked with\n", name);
      return 1;
    }
  }
  return 0;
}
