/*
 * Fills the two function tables with dlopen() and dlsym(). `load` opens a library and passes a
 * `bind` function to a lambda that pairs each field with its symbol; one missing symbol fails the
 * whole table. The zip table gets `openZip` in place of the library's zip_open, and the same load
 * fills `sourceApi` and `libraryOpen`, which `openZip` needs, so it must be reached only through a
 * loaded table.
 */
#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "fetch/archive_source.h"
#include "fetch/lib_names.h"
#include "fetch/libs.h"
#include "fetch/local_time.h"

namespace trellic {
namespace {

// Binds the functions of the library `name` into a table; `bindAll` names each one.
template <class Api, class BindAll>
Result<Api> load(const char* name, BindAll bindAll) {
  // Kept for the rest of the process: the functions are called until it ends.
  void* lib = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    // dlerror() may give null, from which no std::string can be built.
    return Error(why ? why : std::string(name) + ": cannot be loaded");
  }
  Api api;
  std::string missing;
  auto bind = [&](auto& fn, const char* symbol) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, symbol));
    // Binding goes on after a miss, but the error names the first: a libcurl without
    // curl_multi_poll and curl_multi_wakeup gives "<name>: no curl_multi_poll".
    if (!fn && missing.empty()) missing = symbol;
  };
  bindAll(api, bind);
  if (!missing.empty()) return Error(std::string(name) + ": no " + missing);
  return api;
}

// The library's own zip_open, called through `openZip` when the file can't be opened as a source
// of ours, and the functions that make that source.
decltype(&::zip_open) libraryOpen = nullptr;
zipSourceApi sourceApi;

zip_t* openZip(const char* path, int flags, int* error) {
  // Reading the directory converts every entry's time (local_time.h).
  localTimeMemo memo;
  // Whatever result this holds is final; an empty one alone leads on to the library's open, still
  // under the memo.
  if (auto z = openArchiveFile(sourceApi, path, flags, error)) return *z;
  return libraryOpen(path, flags, error);
}

}  // namespace

const Result<curlApi>& curlLibrary() {
  // The static is set by the first call, with other threads waiting for it; a failed load is kept
  // too and not tried again.
  static const Result<curlApi> api = load<curlApi>(curlName, [](curlApi& a, auto& bind) {
    bind(a.global_init, "curl_global_init");
    bind(a.easy_init, "curl_easy_init");
    bind(a.easy_cleanup, "curl_easy_cleanup");
    bind(a.easy_setopt, "curl_easy_setopt");
    bind(a.easy_getinfo, "curl_easy_getinfo");
    bind(a.easy_strerror, "curl_easy_strerror");
    bind(a.multi_init, "curl_multi_init");
    bind(a.multi_cleanup, "curl_multi_cleanup");
    bind(a.multi_add_handle, "curl_multi_add_handle");
    bind(a.multi_remove_handle, "curl_multi_remove_handle");
    bind(a.multi_perform, "curl_multi_perform");
    bind(a.multi_poll, "curl_multi_poll");
    bind(a.multi_wakeup, "curl_multi_wakeup");
    bind(a.multi_info_read, "curl_multi_info_read");
    bind(a.multi_strerror, "curl_multi_strerror");
  });
  return api;
}

const Result<zipApi>& zipLibrary() {
  static const Result<zipApi> api = load<zipApi>(zipName, [](zipApi& a, auto& bind) {
    bind(a.open, "zip_open");
    bind(a.discard, "zip_discard");
    bind(a.get_num_entries, "zip_get_num_entries");
    bind(a.get_name, "zip_get_name");
    bind(a.get_archive_comment, "zip_get_archive_comment");
    bind(a.get_error, "zip_get_error");
    bind(a.stat_init, "zip_stat_init");
    bind(a.stat_index, "zip_stat_index");
    bind(a.file_get_external_attributes, "zip_file_get_external_attributes");
    bind(a.fopen_index, "zip_fopen_index");
    bind(a.fread, "zip_fread");
    bind(a.fclose, "zip_fclose");
    bind(a.file_get_error, "zip_file_get_error");
    bind(a.error_init_with_code, "zip_error_init_with_code");
    bind(a.error_fini, "zip_error_fini");
    bind(a.error_strerror, "zip_error_strerror");
    // These go to `sourceApi`, outside the table, yet a missing one fails the load as well.
    bind(sourceApi.function_create, "zip_source_function_create");
    bind(sourceApi.open_from_source, "zip_open_from_source");
    bind(sourceApi.source_free, "zip_source_free");
    bind(sourceApi.error_init, "zip_error_init");
    bind(sourceApi.error_fini, "zip_error_fini");
    bind(sourceApi.error_code_zip, "zip_error_code_zip");
    sourceApi.stat_init = a.stat_init;
    // Saved before `open` is replaced: the other way round `libraryOpen` would be `openZip`
    // itself, and its fallback would recurse without end.
    libraryOpen = a.open;
    a.open = openZip;
  });
  return api;
}

}  // namespace trellic
