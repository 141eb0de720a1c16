// The examples README.md shows: each "$ " line of a ```sh block with the output lines under it,
// so that a test can run them and hold the text to what the tool prints.
#pragma once

#include <string>
#include <vector>

namespace sngcut {

struct ReadmeExample {
  size_t line = 0;      // of its "$ " line, from 1
  std::string command;  // after the "$ "
  // The lines shown under it, up to the next "$ " line or the block's end; a line "…" stands for
  // any number of lines. None: the example shows no output, it only illustrates.
  std::vector<std::string> output;
};

// The ```sh blocks of a Markdown text, each as its examples in order.
std::vector<std::vector<ReadmeExample>> readme_examples(const std::string& markdown);

// Whether `printed` (lines ended by "\n") is `shown`, each "…" line matching any lines.
bool shows(const std::vector<std::string>& shown, const std::string& printed);

}  // namespace sngcut
