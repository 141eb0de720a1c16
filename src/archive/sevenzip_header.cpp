// The 7z start header, and the header's streams and folders as the 7z format's documentation
// (7zFormat.txt) lays them out, read as far as the folders' coders.
#include "archive/sevenzip_header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "archive_rules/dictionary_size.h"

namespace sngcut {

namespace {

// The most of a header read for its folders: they come before the files' names and times.
constexpr uint64_t kMostHeader = uint64_t{16} << 20;
constexpr size_t kStartHeaderSize = 32;

// The property ids the walk meets.
enum : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kEncodedHeader = 0x17,
};

uint64_t little_endian(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The header's bytes read in order; once a read runs past their end, every read gives 0 and
// ok() is false.
class HeaderReader {
 public:
  explicit HeaderReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint8_t byte() {
    if (at_ >= bytes_.size()) ok_ = false;
    return ok_ ? bytes_[at_++] : 0;
  }
  // 7z's NUMBER: the first byte's high bits say how many bytes follow.
  uint64_t number() {
    const uint8_t first = byte();
    uint64_t value = 0;
    for (int i = 0, mask = 0x80; i < 8; ++i, mask >>= 1) {
      if ((first & mask) == 0) return value | uint64_t{first & (mask - 1u)} << (8 * i);
      value |= uint64_t{byte()} << (8 * i);
    }
    return value;
  }
  const uint8_t* take(uint64_t size) {
    if (!ok_ || size > bytes_.size() - at_) {
      ok_ = false;
      return nullptr;
    }
    at_ += static_cast<size_t>(size);
    return bytes_.data() + at_ - size;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The dictionary of one coder: LZMA (03 01 01) has it after its lc/lp/pb byte, LZMA2 (21) in
// its one byte.
uint64_t coder_dictionary(const uint8_t* id, size_t id_size, const uint8_t* properties,
                          uint64_t size) {
  static const uint8_t kLzma[] = {3, 1, 1};
  if (id_size == 3 && std::memcmp(id, kLzma, 3) == 0 && size >= 5) {
    return little_endian(properties + 1, 4);
  }
  if (id_size == 1 && id[0] == 0x21 && size >= 1) return lzma2_dictionary(properties[0]);
  return 0;
}

// Where an encoded header's bytes are and how they are packed, as its streams info says:
// the first packed stream, and the first folder where it is one LZMA coder.
struct Packing {
  uint64_t position = 0;  // after the start header
  uint64_t size = 0;
  bool lzma = false;  // whether the first folder is LZMA alone, of these properties
  uint8_t properties[5] = {};
  uint64_t unpacked_size = 0;
};

// A folder's coders, the largest dictionary among them into `*largest`; false where it can't
// be read. Into `*packing`, where given, whether it is one LZMA coder and its properties.
bool read_folder(HeaderReader& header, uint64_t* largest, Packing* packing = nullptr) {
  const uint64_t coders = header.number();
  if (coders == 0 || coders > 64) return false;
  uint64_t in_streams = 0, out_streams = 0;
  for (uint64_t coder = 0; coder < coders && header.ok(); ++coder) {
    const uint8_t flags = header.byte();
    const size_t id_size = flags & 0x0Fu;
    if ((flags & 0x80) != 0) return false;  // alternative methods: reserved
    const uint8_t* id = header.take(id_size);
    if ((flags & 0x10) != 0) {
      in_streams += header.number();
      out_streams += header.number();
    } else {
      ++in_streams;
      ++out_streams;
    }
    if ((flags & 0x20) != 0) {
      const uint64_t size = header.number();
      const uint8_t* properties = header.take(size);
      if (properties != nullptr && id != nullptr) {
        *largest = std::max(*largest, coder_dictionary(id, id_size, properties, size));
        static const uint8_t kLzma[] = {3, 1, 1};
        if (packing != nullptr && coders == 1 && id_size == 3 && std::memcmp(id, kLzma, 3) == 0 &&
            size == 5 && (flags & 0x10) == 0) {
          packing->lzma = true;
          std::memcpy(packing->properties, properties, 5);
        }
      }
    }
  }
  if (!header.ok() || out_streams == 0 || in_streams + 1 < out_streams) return false;
  // The bind pairs, then the packed streams' indexes where there are several.
  const uint64_t bound = out_streams - 1;
  for (uint64_t pair = 0; pair < bound && header.ok(); ++pair) header.number(), header.number();
  const uint64_t packed = in_streams - bound;
  if (packed > 1) {
    for (uint64_t stream = 0; stream < packed && header.ok(); ++stream) header.number();
  }
  return header.ok();
}

// A streams info's folders, as far as their coders (with `packing`, as far as the first
// folder's unpacked size, into it); false where it can't be read.
bool read_streams_info(HeaderReader& header, uint64_t* largest, Packing* packing = nullptr) {
  uint8_t id = header.byte();
  Packing ignored;
  Packing& packed = packing != nullptr ? *packing : ignored;
  if (id == kPackInfo) {
    packed.position = header.number();
    const uint64_t streams = header.number();
    if (streams > kMostHeader) return false;  // more than the header has bytes for
    for (id = header.byte(); id != kEnd && header.ok(); id = header.byte()) {
      if (id == kSize) {
        for (uint64_t i = 0; i < streams && header.ok(); ++i) {
          const uint64_t size = header.number();
          if (i == 0) packed.size = size;
        }
      } else if (id == kCrc) {
        // All defined, or a bit for each; then a CRC for each defined one.
        uint64_t defined = streams;
        if (header.byte() == 0) {
          const uint8_t* bits = header.take((streams + 7) / 8);
          defined = 0;
          for (uint64_t i = 0; bits != nullptr && i < streams; ++i) {
            defined += (bits[i / 8] >> (7 - i % 8)) & 1u;
          }
        }
        header.take(defined * 4);
      } else {
        return false;
      }
    }
    id = header.byte();
  }
  if (id != kUnpackInfo) return header.ok();
  if (header.byte() != kFolder) return false;
  const uint64_t folders = header.number();
  // A byte of 1: the folders kept in another stream, not followed.
  if (folders > kMostHeader || header.byte() != 0) return false;
  for (uint64_t folder = 0; folder < folders; ++folder) {
    if (!read_folder(header, largest, folder == 0 ? packing : nullptr)) return false;
  }
  if (packing == nullptr || !packing->lzma || folders != 1) return true;
  if (header.byte() != kCodersUnpackSize) return false;
  packing->unpacked_size = header.number();
  return header.ok();
}

// The dictionaries of a header's bytes, plain or encoded: an encoded one is decoded with
// `decode`, where given, and its header read in turn (`depth` deep at most).
uint64_t header_dictionary(const ReadAt& read, int64_t size, const std::vector<uint8_t>& bytes,
                           const HeaderDecoder& decode, int depth) {
  HeaderReader header(bytes);
  uint64_t largest = 0;
  const uint8_t id = header.byte();
  if (id == kEncodedHeader) {
    Packing packing;
    if (!read_streams_info(header, &largest, &packing) || !packing.lzma || !decode || depth == 0 ||
        largest > kMaxDictionary || packing.size > kMostHeader ||
        packing.position > static_cast<uint64_t>(size) - kStartHeaderSize - packing.size) {
      return largest;
    }
    // Its own coder's dictionary is within the bound: what it decodes to is read, as far as
    // the most a header is read for.
    std::vector<uint8_t> packed(static_cast<size_t>(packing.size));
    const int64_t at = static_cast<int64_t>(kStartHeaderSize + packing.position);
    std::vector<uint8_t> decoded;
    if (read(packed.data(), packed.size(), at) != static_cast<int64_t>(packed.size()) ||
        !decode(packed, packing.properties, std::min(packing.unpacked_size, kMostHeader),
                &decoded)) {
      return largest;
    }
    return std::max(largest, header_dictionary(read, size, decoded, decode, depth - 1));
  }
  if (id != kHeader) return 0;
  uint8_t next = header.byte();
  if (next == kArchiveProperties) {
    for (uint8_t type = header.byte(); type != kEnd && header.ok(); type = header.byte()) {
      header.take(header.number());
    }
    next = header.byte();
  }
  if (next == kAdditionalStreamsInfo) {
    if (!read_streams_info(header, &largest)) return largest;
    next = header.byte();
  }
  if (next == kMainStreamsInfo) read_streams_info(header, &largest);
  return largest;
}

}  // namespace

uint64_t sevenzip_dictionary(const ReadAt& read, int64_t size, const HeaderDecoder& decode) {
  static const uint8_t kSignature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  uint8_t start[kStartHeaderSize];
  if (size < static_cast<int64_t>(sizeof start) ||
      read(start, sizeof start, 0) != static_cast<int64_t>(sizeof start) ||
      std::memcmp(start, kSignature, sizeof kSignature) != 0) {
    return 0;
  }
  const uint64_t offset = little_endian(start + 12, 8), length = little_endian(start + 20, 8);
  const uint64_t room = static_cast<uint64_t>(size) - sizeof start;
  if (offset > room || length > room - offset || length == 0) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(length, kMostHeader)));
  const int64_t at = static_cast<int64_t>(sizeof start + offset);
  if (read(bytes.data(), bytes.size(), at) != static_cast<int64_t>(bytes.size())) return 0;
  // An encoded header may encode another, once.
  return header_dictionary(read, size, bytes, decode, 2);
}

}  // namespace sngcut
