// Escaping the bytes of a member name that are no UTF-8.
#include "archive_rules/member_name.h"

#include <cstddef>
#include <cstdint>

namespace sngcut {

namespace {

// The length of the UTF-8 character at `at`, or 0 where none begins there (a stray
// continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t utf8_length(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string escaped_name(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = utf8_length(bytes, at);
    if (length > 0) {
      name.append(bytes, at, length);
      at += length;
      continue;
    }
    const auto byte = static_cast<uint8_t>(bytes[at++]);
    name += '%';
    name += kHex[byte >> 4];
    name += kHex[byte & 0x0Fu];
  }
  return name;
}

}  // namespace sngcut
