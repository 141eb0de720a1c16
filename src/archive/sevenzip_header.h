// The LZMA dictionaries a 7z archive's coders declare, read from its header before libarchive
// is given the archive: each decoder takes as much memory as its dictionary says, so that a
// small archive can ask for gigabytes. Plain byte code over a read function, tested everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "archive_rules/zip_layout.h"

namespace sngcut {

// Decodes an encoded header: `packed`, LZMA of the coder properties `properties` (5 bytes),
// into `*header`, its first `size` bytes; false where it can't.
using HeaderDecoder =
    std::function<bool(const std::vector<uint8_t>& packed, const uint8_t* properties, uint64_t size,
                       std::vector<uint8_t>* header)>;

// The largest dictionary that an LZMA or LZMA2 coder of the 7z archive of `size` bytes read
// through `read` declares: those of its files' folders, and where its header is encoded (LZMA
// alone, as 7-Zip writes it), the header's own coder's, and those of the header it decodes to
// with `decode` (its first 16 MiB, where the folders come) where that coder's is within
// kMaxDictionary. 0 where it declares none that can be read.
uint64_t sevenzip_dictionary(const ReadAt& read, int64_t size, const HeaderDecoder& decode = {});

}  // namespace sngcut
