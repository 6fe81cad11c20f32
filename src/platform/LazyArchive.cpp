// libarchive, loaded when the first archive is read or written.
#include <archive.h>
#include <archive_entry.h>

#include "platform/LazyLibrary.hpp"

namespace {
// Holds the single library object that all the forwarding definitions below name as their first
// argument. Being a static inside the function, it is constructed on the first call, once even if
// several threads arrive together, and does not depend on the order in which other files' globals
// are initialised. The name carries the major version 13 of the shared object, so it has to agree
// with the ABI that the included headers describe. In each definition the last list repeats the
// parameter names in order; a changed signature needs both lists updated, and must still match the
// declaration in the libarchive headers.
platform::LazyLibrary& libarchive() {
  static platform::LazyLibrary library("libarchive.so.13");
  return library;
}
}  // namespace

using A = struct archive;
using E = struct archive_entry;

// Reading.
ZELK_LAZY_FORWARD(libarchive, A*, archive_read_new, (void), ())
ZELK_LAZY_FORWARD(libarchive, int, archive_read_free, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_filter_bzip2, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_filter_gzip, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_filter_xz, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_filter_zstd, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_format_tar, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_support_format_zip_seekable, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_open_filename, (A * a, const char* file, size_t block),
                  (a, file, block))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_next_header, (A * a, E** entry), (a, entry))
ZELK_LAZY_FORWARD(libarchive, la_ssize_t, archive_read_data, (A * a, void* buffer, size_t size), (a, buffer, size))
ZELK_LAZY_FORWARD(libarchive, int, archive_read_data_block,
                  (A * a, const void** buffer, size_t* size, la_int64_t* offset), (a, buffer, size, offset))
ZELK_LAZY_FORWARD(libarchive, const char*, archive_error_string, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_errno, (A * a), (a))

// Writing to disk and to archive files.
ZELK_LAZY_FORWARD(libarchive, A*, archive_write_disk_new, (void), ())
ZELK_LAZY_FORWARD(libarchive, int, archive_write_disk_set_options, (A * a, int flags), (a, flags))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_disk_set_standard_lookup, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, A*, archive_write_new, (void), ())
ZELK_LAZY_FORWARD(libarchive, int, archive_write_add_filter_gzip, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_set_format_pax_restricted, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_set_format_zip, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_open_filename, (A * a, const char* file), (a, file))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_header, (A * a, E* entry), (a, entry))
ZELK_LAZY_FORWARD(libarchive, la_ssize_t, archive_write_data, (A * a, const void* buffer, size_t size),
                  (a, buffer, size))
ZELK_LAZY_FORWARD(libarchive, la_ssize_t, archive_write_data_block,
                  (A * a, const void* buffer, size_t size, la_int64_t offset), (a, buffer, size, offset))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_finish_entry, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_close, (A * a), (a))
ZELK_LAZY_FORWARD(libarchive, int, archive_write_free, (A * a), (a))

// Entries.
ZELK_LAZY_FORWARD(libarchive, E*, archive_entry_new, (void), ())
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_free, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, const char*, archive_entry_pathname, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, const char*, archive_entry_pathname_utf8, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, const char*, archive_entry_hardlink, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, const char*, archive_entry_symlink, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, __LA_MODE_T, archive_entry_filetype, (E * e), (e))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_pathname, (E * e, const char* name), (e, name))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_hardlink, (E * e, const char* target), (e, target))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_symlink, (E * e, const char* target), (e, target))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_filetype, (E * e, unsigned int type), (e, type))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_perm, (E * e, __LA_MODE_T mode), (e, mode))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_size, (E * e, la_int64_t size), (e, size))
ZELK_LAZY_FORWARD(libarchive, void, archive_entry_set_mtime, (E * e, time_t seconds, long nanos), (e, seconds, nanos))
