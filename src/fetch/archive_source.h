#pragma once
// An archive file as the zip reader reads it, through the reader's own kind of source. Read
// through the C library's streams, each entry costs three seeks and a read of a few kilobytes
// at a time, all system calls; here a seek only moves a number, and the reads go ahead in
// large blocks at their position.
#include <zip.h>

#include <optional>

namespace trellic {

// The zip reader's functions that a source of one's own needs.
struct zipSourceApi {
  decltype(&::zip_source_function_create) function_create = nullptr;
  decltype(&::zip_open_from_source) open_from_source = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_error_init) error_init = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
  decltype(&::zip_error_code_zip) error_code_zip = nullptr;
  decltype(&::zip_stat_init) stat_init = nullptr;
};

// Opens the archive at `path` as zip_open does, with `flags` and its error code in `*error`;
// nothing when the file itself cannot be opened here, which zip_open then reports in its words.
std::optional<zip_t*> openArchiveFile(const zipSourceApi& api, const char* path, int flags,
                                      int* error);

}  // namespace trellic
