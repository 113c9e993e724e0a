// Linked in: the tables hold the functions themselves.
#include "fetch/libs.h"

namespace trellic {

// Holds a table in every case, since nothing is loaded that could fail; the Result keeps the
// signature that callers check on the other systems.
const Result<curlApi>& curlLibrary() {
  // Filled by position, so the order must be that of the fields in libs.h. The compiler catches a
  // swap only where the types differ: curl_multi_add_handle and curl_multi_remove_handle could
  // change places unnoticed, and a function left off the end would stay null.
  static const Result<curlApi> api = curlApi{
      &curl_global_init,      &curl_easy_init,           &curl_easy_cleanup,  &curl_easy_setopt,
      &curl_easy_getinfo,     &curl_easy_strerror,       &curl_multi_init,    &curl_multi_cleanup,
      &curl_multi_add_handle, &curl_multi_remove_handle, &curl_multi_perform, &curl_multi_poll,
      &curl_multi_wakeup,     &curl_multi_info_read,     &curl_multi_strerror};
  return api;
}

const Result<zipApi>& zipLibrary() {
  // By position as well. `open` is libzip's own zip_open here, with no `openZip` in front of it.
  static const Result<zipApi> api = zipApi{&zip_open,
                                           &zip_discard,
                                           &zip_get_num_entries,
                                           &zip_get_name,
                                           &zip_get_archive_comment,
                                           &zip_get_error,
                                           &zip_stat_init,
                                           &zip_stat_index,
                                           &zip_file_get_external_attributes,
                                           &zip_fopen_index,
                                           &zip_fread,
                                           &zip_fclose,
                                           &zip_file_get_error,
                                           &zip_error_init_with_code,
                                           &zip_error_fini,
                                           &zip_error_strerror};
  return api;
}

}  // namespace trellic
