// Opening a libarchive session on an Input, and telling from its first header what it reads.
#include "archive/libarchive_session.h"

#include <cstdio>

namespace sngcut {

namespace {

la_ssize_t read_callback(archive* archive, void* input, const void** block) {
  return static_cast<Input*>(input)->read(archive, block);
}

la_int64_t seek_callback(archive*, void* input, la_int64_t offset, int whence) {
  return static_cast<Input*>(input)->seek(offset, whence);
}

}  // namespace

la_int64_t seek_target(la_int64_t position, la_int64_t size, la_int64_t offset, int whence) {
  const la_int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : size;
  const la_int64_t target = from + offset;
  return target < 0 || target > size ? -1 : target;
}

OpenedSession open_first_header(Input& input, bool raw_only) {
  OpenedSession opened;
  opened.session.reset(archive_read_new());
  archive* a = opened.get();
  if (!raw_only) {
    for (int (*support)(archive*) :
         {archive_read_support_format_zip, archive_read_support_format_7zip,
          archive_read_support_format_rar, archive_read_support_format_rar5,
          archive_read_support_format_tar, archive_read_support_format_cpio,
          archive_read_support_format_iso9660, archive_read_support_format_cab,
          archive_read_support_format_lha, archive_read_support_format_xar,
          archive_read_support_format_ar}) {
      support(a);
    }
  }
  archive_read_support_format_raw(a);
  for (int (*support)(archive*) :
       {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
        archive_read_support_filter_xz, archive_read_support_filter_lzma,
        archive_read_support_filter_zstd, archive_read_support_filter_lz4}) {
    support(a);
  }
  archive_read_set_callback_data(a, &input);
  archive_read_set_read_callback(a, read_callback);
  if (input.seekable()) archive_read_set_seek_callback(a, seek_callback);
  opened.open = archive_read_open1(a) == ARCHIVE_OK;
  if (opened.open) {
    opened.header = archive_read_next_header(a, &opened.entry);
  }
  return opened;
}

SourceKind kind_of(const OpenedSession& opened) {
  archive* a = opened.get();
  const bool compressed = archive_filter_count(a) > 1;
  if (opened.header != ARCHIVE_OK && opened.header != ARCHIVE_WARN) {
    // No header: libarchive reads a start of zero bytes as an empty tar, which is no archive.
    return compressed ? SourceKind::kCompressed : SourceKind::kPlain;
  }
  if (archive_format(a) != ARCHIVE_FORMAT_RAW) return SourceKind::kArchive;
  return compressed ? SourceKind::kCompressed : SourceKind::kPlain;
}

std::string error_of(archive* a) {
  const char* why = archive_error_string(a);
  return why != nullptr ? why : "damaged";
}

}  // namespace sngcut
