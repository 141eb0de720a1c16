// Control characters escaped in names shown on a terminal.
#include "cli/terminal_text.h"

#include <cstdint>

namespace sngcut {

namespace {

void append_octal(std::string* out, uint8_t byte) {
  *out += '\\';
  *out += static_cast<char>('0' + (byte >> 6));
  *out += static_cast<char>('0' + ((byte >> 3) & 7));
  *out += static_cast<char>('0' + (byte & 7));
}

bool is_octal_digit(char c) {
  return c >= '0' && c <= '7';
}

// The length of the well-formed UTF-8 sequence of two bytes or more at `text[i]`, or 0.
size_t utf8_sequence(std::string_view text, size_t i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (const size_t length = utf8_sequence(text, i)) {
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
      const bool c1 = byte == 0xC2 && static_cast<uint8_t>(text[i + 1]) <= 0x9F;
      for (size_t k = 0; k < length; ++k) {
        if (c1) {
          append_octal(&out, static_cast<uint8_t>(text[i + k]));
        } else {
          out += text[i + k];
        }
      }
      i += length - 1;
    } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      // A byte 0x80 to 0x9F outside a UTF-8 sequence is a C1 control to a terminal set for
      // 8 bits (0x9B begins a sequence as ESC [ does).
      append_octal(&out, byte);
    } else if (byte == '\\' && i + 1 < text.size() && is_octal_digit(text[i + 1])) {
      out += "\\\\";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace sngcut
