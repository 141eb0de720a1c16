// The names of the song files: NAMEnnn.xmi next to the source, numbered from 000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sngcut {

struct NameRule {
  std::string_view source_path;
  std::string_view output_folder;  // empty: the source's own folder, as typed
  // The characters that end a path's folder part: "/", and on Windows "\\" and ":" too.
  std::string_view folder_separators = "/";
};

// The name of song file `number`: the folder, up to five characters of the source's file name
// (up to its first "."), at least three digits, then `extension`.
std::string output_name(const NameRule& rule, uint64_t number, std::string_view extension = ".xmi");

inline std::string output_name(std::string_view source_path, uint64_t number) {
  return output_name(NameRule{source_path, {}}, number);
}

}  // namespace sngcut
