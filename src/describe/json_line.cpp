// Writes JSON by hand: a handful of value kinds, and strings escaped byte by byte.
#include "describe/json_line.h"

#include <cstdio>

namespace sngcut {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 if none starts there.
size_t utf8_sequence(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and what lies past U+10FFFF are not UTF-8.
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = utf8_sequence(text, at);
    char escaped[8];
    if (length == 0 || c < 0x20) {  // a stray byte, or a control character
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      at += 1;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      at += 1;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out + "\"";
}

JsonLine& JsonLine::add(std::string_view name, const std::string& value) {
  if (!fields_.empty()) fields_ += ',';
  fields_ += json_string(name) + ":" + value;
  return *this;
}

JsonLine& JsonLine::field(std::string_view name, std::string_view text) {
  return add(name, json_string(text));
}

JsonLine& JsonLine::field(std::string_view name, int64_t number) {
  return add(name, std::to_string(number));
}

JsonLine& JsonLine::field(std::string_view name, double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", number);
  return add(name, text);
}

JsonLine& JsonLine::field(std::string_view name, bool value) {
  return add(name, value ? "true" : "false");
}

JsonLine& JsonLine::field(std::string_view name, const std::optional<std::string>& text) {
  return add(name, text ? json_string(*text) : "null");
}

JsonLine& JsonLine::field(std::string_view name, const std::optional<int64_t>& number) {
  return add(name, number ? std::to_string(*number) : "null");
}

JsonLine& JsonLine::field(std::string_view name, const std::vector<std::string>& texts) {
  std::string list = "[";
  for (size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ",") + json_string(texts[i]);
  return add(name, list + "]");
}

JsonLine& JsonLine::field(std::string_view name, const std::vector<int>& numbers) {
  std::string list = "[";
  for (size_t i = 0; i < numbers.size(); ++i) {
    list += (i == 0 ? "" : ",") + std::to_string(numbers[i]);
  }
  return add(name, list + "]");
}

JsonLine& JsonLine::raw(std::string_view name, std::string_view json) {
  return add(name, std::string(json));
}

}  // namespace sngcut
