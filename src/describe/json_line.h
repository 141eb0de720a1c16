// One JSON object on one line (JSON Lines), built field by field, with strings escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sngcut {

// A string as JSON text: quoted, with what JSON requires escaped. Bytes that are not valid UTF-8
// (a file name can hold any byte) are each written as \u00XX, their reading in Latin-1.
std::string json_string(std::string_view text);

class JsonLine {
 public:
  JsonLine& field(std::string_view name, std::string_view text);
  JsonLine& field(std::string_view name, const char* text) {
    return field(name, std::string_view(text));
  }
  JsonLine& field(std::string_view name, const std::string& text) {
    return field(name, std::string_view(text));
  }
  JsonLine& field(std::string_view name, int64_t number);
  JsonLine& field(std::string_view name, uint64_t number) {
    return field(name, static_cast<int64_t>(number));
  }
  JsonLine& field(std::string_view name, double number);
  JsonLine& field(std::string_view name, bool value);
  // null where there is none.
  JsonLine& field(std::string_view name, const std::optional<std::string>& text);
  JsonLine& field(std::string_view name, const std::optional<int64_t>& number);
  JsonLine& field(std::string_view name, const std::vector<std::string>& texts);
  JsonLine& field(std::string_view name, const std::vector<int>& numbers);
  // A value already in JSON, such as a nested object.
  JsonLine& raw(std::string_view name, std::string_view json);

  // The object and its line end.
  std::string text() const { return "{" + fields_ + "}\n"; }
  // The object alone, to nest in another.
  std::string object() const { return "{" + fields_ + "}"; }

 private:
  JsonLine& add(std::string_view name, const std::string& value);
  std::string fields_;
};

}  // namespace sngcut
