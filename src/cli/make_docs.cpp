// The build's generator of the docs from the table of options (not installed):
//   sngcut_docs --write CHECKOUT   puts the made parts in the manual page, README.md and the
//                                  bash completion
//   sngcut_docs --check CHECKOUT   fails, naming each file, where one is not what it would make
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_docs.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "--write" && mode != "--check") {
    std::fprintf(stderr, "Usage: sngcut_docs --write|--check CHECKOUT\n");
    return 2;
  }
  const std::string checkout = argv[2];
  const auto read_in_checkout = [&](const std::string& path) {
    return read_text(checkout + "/" + path);
  };
  int status = 0;
  for (const sngcut::MadeDoc& doc : sngcut::made_docs(read_in_checkout)) {
    if (!doc.problem.empty()) {
      std::fprintf(stderr, "sngcut_docs: %s\n", doc.problem.c_str());
      status = 1;
    } else if (doc.made == read_in_checkout(doc.path)) {
      continue;
    } else if (mode == "--check") {
      std::fprintf(stderr, "sngcut_docs: %s is not what the table of options makes; run: %s\n",
                   doc.path.c_str(), sngcut::kMakeDocsCommand);
      status = 1;
    } else {
      std::ofstream out(checkout + "/" + doc.path, std::ios::binary | std::ios::trunc);
      out << doc.made;
      if (!out.flush()) {
        std::fprintf(stderr, "sngcut_docs: %s: can't be written\n", doc.path.c_str());
        status = 1;
      }
    }
  }
  return status;
}
