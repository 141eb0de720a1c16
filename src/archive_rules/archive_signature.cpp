// The magic numbers of the archive and compression formats, from their own documentation.
#include "archive_rules/archive_signature.h"

#include <cctype>
#include <cstring>
#include <string>

namespace sngcut {

namespace {

struct Signature {
  size_t offset;
  const char* bytes;
  size_t size;
  const char* kind;
};

#define SIGNATURE(offset, text, kind)    \
  Signature {                            \
    offset, text, sizeof(text) - 1, kind \
  }

const Signature kSignatures[] = {
    SIGNATURE(0, "PK\x03\x04", "zip"),
    SIGNATURE(0, "PK\x05\x06", "zip"),  // an empty one
    SIGNATURE(0, "7z\xBC\xAF\x27\x1C", "7z"),
    SIGNATURE(0, "Rar!\x1A\x07", "RAR"),  // 4 and 5
    SIGNATURE(0, "MSCF\0\0\0\0", "CAB"),
    SIGNATURE(0, "xar!", "xar"),
    SIGNATURE(0, "!<arch>\n", "ar"),
    SIGNATURE(0, "070701", "cpio"),  // new ASCII
    SIGNATURE(0, "070702", "cpio"),  // new ASCII with CRC
    SIGNATURE(0, "070707", "cpio"),  // old ASCII
    SIGNATURE(257, "ustar", "tar"),
    SIGNATURE(32769, "CD001", "iso"),  // ISO 9660
    SIGNATURE(0, "\x1F\x8B\x08", "gzip"),
    SIGNATURE(0, "BZh", "bzip2"),  // with its block size after
    SIGNATURE(0,
              "\xFD"
              "7zXZ\0",
              "xz"),
    SIGNATURE(0, "\x28\xB5\x2F\xFD", "zstd"),
    SIGNATURE(0, "\x04\x22\x4D\x18", "lz4"),
};

#undef SIGNATURE

bool ends_with_any_case(const std::string& text, const char* suffix) {
  const size_t size = std::strlen(suffix);
  if (text.size() <= size) return false;
  for (size_t i = 0; i < size; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - size + i])) != suffix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

const char* archive_kind(const uint8_t* data, size_t size) {
  for (const Signature& signature : kSignatures) {
    if (signature.offset + signature.size <= size &&
        std::memcmp(data + signature.offset, signature.bytes, signature.size) == 0) {
      // bzip2's three letters are common in text: its block size digit must follow.
      if (signature.bytes[0] == 'B' && (size < 4 || data[3] < '1' || data[3] > '9')) continue;
      return signature.kind;
    }
  }
  // LHA: a header's method "-lh?-" or "-lz?-" two bytes in.
  const bool lha = size >= 7 && data[2] == '-' && data[3] == 'l' &&
                   (data[4] == 'h' || data[4] == 'z') && data[6] == '-';
  return lha ? "LHA" : nullptr;
}

bool has_archive_signature(const uint8_t* data, size_t size) {
  return archive_kind(data, size) != nullptr;
}

std::string without_compression_suffix(const std::string& path) {
  for (const char* suffix : {".gz", ".bz2", ".xz", ".lzma", ".zst", ".lz4"}) {
    if (ends_with_any_case(path, suffix)) return path.substr(0, path.size() - std::strlen(suffix));
  }
  return path;
}

bool has_lzma_suffix(const std::string& path) {
  return ends_with_any_case(path, ".lzma");
}

}  // namespace sngcut
