#pragma once
// The archive library of the backups, loaded when a backup is first written or read: every
// other command, and the window until then, neither maps it nor the libraries it needs.
#include <archive.h>
#include <archive_entry.h>

namespace qvt {

// The functions the backups call, by their own names and types.
#define QVT_ARCHIV_FUNKTIONEN(F)                                                                   \
    F(archive_entry_free)                                                                          \
    F(archive_entry_new)                                                                           \
    F(archive_entry_pathname)                                                                      \
    F(archive_entry_set_filetype)                                                                  \
    F(archive_entry_set_mtime)                                                                     \
    F(archive_entry_set_pathname)                                                                  \
    F(archive_entry_set_perm)                                                                      \
    F(archive_entry_set_size)                                                                      \
    F(archive_error_string)                                                                        \
    F(archive_read_data)                                                                           \
    F(archive_read_free)                                                                           \
    F(archive_read_new)                                                                            \
    F(archive_read_next_header)                                                                    \
    F(archive_read_open_memory)                                                                    \
    F(archive_read_support_format_zip)                                                             \
    F(archive_write_close)                                                                         \
    F(archive_write_data)                                                                          \
    F(archive_write_free)                                                                          \
    F(archive_write_header)                                                                        \
    F(archive_write_new)                                                                           \
    F(archive_write_open2)                                                                         \
    F(archive_write_set_bytes_in_last_block)                                                       \
    F(archive_write_set_format_zip)                                                                \
    F(archive_write_set_options)

struct TArchivBibliothek {
#define QVT_ARCHIV_ZEIGER(name) decltype(&::name) name = nullptr;
    QVT_ARCHIV_FUNKTIONEN(QVT_ARCHIV_ZEIGER)
#undef QVT_ARCHIV_ZEIGER
};

// The library, loaded once a process; throws TQvtFehler saying which library is missing and
// which package brings it when it cannot be loaded (asked again at the next call).
const TArchivBibliothek& ArchivBibliothek();

} // namespace qvt
