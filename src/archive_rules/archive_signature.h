// The first bytes by which archives and compressed streams are known: how a build that reads
// no archives tells the user so instead of searching one's compressed bytes, and how the page
// tells the formats it reads from those it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sngcut {

// How many bytes of a file's start archive_kind() looks at (an ISO 9660 image says
// what it is 32 KiB in).
constexpr size_t kSignatureSpan = 32774;

// Whether `data`, a file's first bytes, begins an archive or compressed stream of a kind
// libarchive reads: zip, 7z, rar, cab, lha, xar, ar, cpio, tar, ISO 9660, gzip, bzip2, xz,
// zstd, lz4.
bool has_archive_signature(const uint8_t* data, size_t size);

// The format `data`, a file's first bytes, begins, by the name a message gives it: "zip", "7z",
// "RAR", "CAB", "xar", "ar", "cpio", "tar", "iso", "gzip", "bzip2", "xz", "zstd", "lz4",
// "LHA"; nullptr for bytes that begin none.
const char* archive_kind(const uint8_t* data, size_t size);

// `path` less a compression suffix (".gz", ".bz2", ".xz", ".lzma", ".zst", ".lz4", any case),
// as the song files of a compressed stream are named after it.
std::string without_compression_suffix(const std::string& path);

// Whether `path` is named as a .lzma file (any case), a format known by its name alone.
bool has_lzma_suffix(const std::string& path);

}  // namespace sngcut
