// Builds a song file's name from the source's path and the song's number.
#include "songfile/output_name.h"

#include <cstdio>

namespace sngcut {

namespace {

constexpr size_t kBaseCharacters = 5;

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `count` characters of `text`, never cutting a UTF-8 sequence in two.
std::string_view first_characters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if (!is_utf8_continuation(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace

std::string output_name(const NameRule& rule, uint64_t number, std::string_view extension) {
  const std::string_view path = rule.source_path;
  const size_t folder_end = path.find_last_of(rule.folder_separators);
  const size_t file_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  std::string_view file_name = path.substr(file_start);
  file_name = file_name.substr(0, file_name.find('.'));

  char digits[24];
  std::snprintf(digits, sizeof digits, "%03llu", static_cast<unsigned long long>(number));

  std::string name;
  if (rule.output_folder.empty()) {
    name = path.substr(0, file_start);
  } else {
    name = rule.output_folder;
    if (rule.folder_separators.find(name.back()) == std::string_view::npos) name += '/';
  }
  name += first_characters(file_name, kBaseCharacters);
  name += digits;
  name += extension;
  return name;
}

}  // namespace sngcut
