// The LZMA dictionary a compressed stream declares in its first bytes, read before libarchive
// is given the stream: its decoder takes as much memory as the dictionary says, so that a few
// hundred bytes can ask for gigabytes. Plain byte code, tested everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sngcut {

// The largest dictionary a stream may declare to be decoded.
constexpr uint64_t kMaxDictionary = uint64_t{256} << 20;

// The dictionary that `data`, a stream's first bytes, declares: an xz stream's first block
// (LZMA2 or LZMA), or with `lzma_alone` (a file named .lzma, whose format has no signature)
// the .lzma header's; 0 where it declares none that can be read.
uint64_t declared_dictionary(const uint8_t* data, size_t size, bool lzma_alone);

// The dictionary of LZMA2's one property byte: 2 or 3 times a power of two, 40 the most
// (4 GiB less a byte); 0 for a byte past it.
uint64_t lzma2_dictionary(uint8_t bits);

// Why a stream that declares `dictionary` is refused ("declares a 3072 MiB LZMA dictionary,
// ..."), or "" where it is within kMaxDictionary.
std::string dictionary_refusal(uint64_t dictionary);

}  // namespace sngcut
