// Reads the examples out of README.md's ```sh blocks, and matches what they show.
#include "readme_examples.h"

#include <sstream>

namespace sngcut {

namespace {

const char kMoreLines[] = "…";

bool matches(const std::vector<std::string>& shown, size_t at,
             const std::vector<std::string>& lines, size_t from) {
  if (at == shown.size()) return from == lines.size();
  if (shown[at] == kMoreLines) {
    for (size_t next = from; next <= lines.size(); ++next) {
      if (matches(shown, at + 1, lines, next)) return true;
    }
    return false;
  }
  return from < lines.size() && lines[from] == shown[at] && matches(shown, at + 1, lines, from + 1);
}

}  // namespace

std::vector<std::vector<ReadmeExample>> readme_examples(const std::string& markdown) {
  std::vector<std::vector<ReadmeExample>> blocks;
  std::istringstream in(markdown);
  std::string line;
  bool in_block = false;
  for (size_t number = 1; std::getline(in, line); ++number) {
    if (!in_block) {
      if (line == "```sh") {
        in_block = true;
        blocks.emplace_back();
      }
    } else if (line.rfind("```", 0) == 0) {
      in_block = false;
    } else if (line.rfind("$ ", 0) == 0) {
      blocks.back().push_back({number, line.substr(2), {}});
    } else if (!blocks.back().empty()) {
      blocks.back().back().output.push_back(line);
    }
  }
  return blocks;
}

bool shows(const std::vector<std::string>& shown, const std::string& printed) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const bool ends_lines = printed.empty() || printed.back() == '\n';
  return ends_lines && matches(shown, 0, lines, 0);
}

}  // namespace sngcut
