// The parts of the docs made from the table of options: the manual page's entries of the
// options and its quotes of their mistakes, README's table of them and the bash completion's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sngcut {

// A file of the docs and what the table makes of it now.
struct MadeDoc {
  std::string path;     // from the checkout: "doc/sngcut.1"
  std::string made;     // the file with its made parts put in place
  std::string problem;  // why it can't be made ("" where it can), naming the file
};

// The command that writes them, which a check that finds one out of date names.
extern const char kMakeDocsCommand[];

// Each file as the table makes it from `read(path)`, what the file holds now.
std::vector<MadeDoc> made_docs(const std::function<std::string(const std::string& path)>& read);

// The parts themselves, each a run of whole lines.
std::string manual_entries();
std::string manual_mistakes();
std::string readme_rows();
std::string completion_lines();

}  // namespace sngcut
