// The docs' parts made from the table of options, and the files they go in.
#include "cli/option_docs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/option_rules.h"
#include "cli/option_texts.h"
#include "cli/options.h"

namespace sngcut {

const char kMakeDocsCommand[] = "cmake --build --preset default --target docs";

namespace {

// Names and words as roff prints them: a '-' is a minus, not a hyphen, so that it can be
// searched for and copied.
std::string roff(const std::string& text) {
  std::string said;
  for (const char c : text) {
    if (c == '-') said += '\\';
    said += c;
  }
  return said;
}

const OptionText* text_of(const OptionRule& rule) {
  for (const OptionText& text : option_texts()) {
    if (std::strcmp(text.name, rule.name) == 0) return &text;
  }
  return nullptr;
}

// The options one needs as the docs say it: "--midi", "--audio"; none where it needs none.
std::vector<std::string> needed_by(const OptionRule& rule) {
  std::vector<std::string> needed;
  const char* const needs = needs_in_docs(rule);
  if (needs == nullptr) return needed;
  const std::string others = needs;
  for (size_t start = 0; start < others.size();) {
    const size_t end = std::min(others.find(' ', start), others.size());
    needed.push_back("--" + others.substr(start, end - start));
    start = end + 1;
  }
  return needed;
}

// `.BR \-o ", " \-\-output\-dir =\fIDIR\fR`, `.BI \-\-songs= LIST`, `.B \-\-raw`.
std::string manual_tag(const OptionRule& rule) {
  const std::string name = roff(std::string("--") + rule.name);
  if (rule.letter != 0) {
    std::string tag = ".BR \\-" + std::string(1, rule.letter) + " \", \" " + name;
    if (rule.value_name != nullptr) tag += std::string(" =\\fI") + rule.value_name + "\\fR";
    return tag + "\n";
  }
  if (rule.value_name != nullptr) return ".BI " + name + "= " + rule.value_name + "\n";
  return ".B " + name + "\n";
}

// "With --midi or --audio," in front of an entry, a line for each name.
std::string manual_needs(const OptionRule& rule) {
  const std::vector<std::string> needed = needed_by(rule);
  if (needed.empty()) return "";
  std::string said = "With\n";
  for (size_t i = 0; i < needed.size(); ++i) {
    if (i > 0) said += "or\n";
    said += ".BR " + roff(needed[i]) + (i + 1 == needed.size() ? " ,\n" : "\n");
  }
  return said;
}

// "`-o DIR`, `--output-dir=DIR`".
std::string readme_names(const OptionRule& rule) {
  std::string names;
  if (rule.letter != 0) {
    names = std::string("`-") + rule.letter;
    if (rule.value_name != nullptr) names += std::string(" ") + rule.value_name;
    names += "`, ";
  }
  names += std::string("`--") + rule.name;
  if (rule.value_name != nullptr) names += std::string("=") + rule.value_name;
  return names + "`";
}

std::string readme_needs(const OptionRule& rule) {
  const std::vector<std::string> needed = needed_by(rule);
  if (needed.empty()) return "";
  std::string said = "with ";
  for (size_t i = 0; i < needed.size(); ++i) {
    said += (i == 0 ? "`" : " or `") + needed[i] + "`";
  }
  return said + ": ";
}

// What the completion offers after the option: "-" nothing, "dir", "file", "number", "list",
// or its few values between bars.
std::string completion_takes(const OptionRule& rule) {
  if (rule.value_name == nullptr) return "-";
  if (rule.choices != nullptr) {
    std::string choices = rule.choices;
    for (char& c : choices) c = c == ' ' ? '|' : c;
    return choices;
  }
  const std::string needs = rule.needs;
  if (needs == "a folder") return "dir";
  if (needs == "a file") return "file";
  if (needs == "a list") return "list";
  return "number";
}

// What the parser says of these arguments, as the manual quotes it.
std::string quoted(std::vector<const char*> args) {
  args.insert(args.begin(), "sngcut");
  args.push_back("GAME.DAT");
  Options options;
  return "\"" + roff(parse_options(static_cast<int>(args.size()), args.data(), &options)) + "\"";
}

// `text` with the lines after the one that is `after` up to the first that begins with `end`
// (kept) made anew.
std::string put_in_place(const std::string& text, const std::string& after, const std::string& end,
                         const std::string& made, const std::string& path, std::string* problem) {
  const size_t marker = text.find("\n" + after + "\n");
  if (marker == std::string::npos) {
    if (problem->empty()) *problem = path + ": no line \"" + after + "\" to put the options after";
    return text;
  }
  const size_t start = marker + after.size() + 2;
  size_t stop = start;
  while (stop < text.size() && text.compare(stop, end.size(), end) != 0) {
    const size_t next = text.find('\n', stop);
    stop = next == std::string::npos ? text.size() : next + 1;
  }
  return text.substr(0, start) + made + text.substr(stop);
}

}  // namespace

std::string manual_entries() {
  std::string entries;
  for (const OptionRule& rule : option_rules()) {
    const OptionText* text = text_of(rule);
    entries += ".TP\n" + manual_tag(rule) + manual_needs(rule);
    entries += text != nullptr ? text->manual : "(no text)\n";
  }
  return entries;
}

std::string manual_mistakes() {
  return ".PP\n"
         "A mistake in the options is said as\n"
         ".BR getopt_long (3)\n"
         "says it where it has words for it:\n"
         ".B " +
         quoted({"--mi"}) +
         "\n"
         "and\n"
         ".BR " +
         quoted({"--json=1"}) +
         " ;\n"
         "a value out of range gives the values taken\n"
         ".RB ( " +
         quoted({"-T", "65"}) +
         " ,\n"
         ".BR " +
         quoted({"--audio=wave"}) +
         " ),\n"
         "an option that does nothing without another says so\n"
         ".RB ( " +
         quoted({"--gm"}) +
         " ),\n"
         "and\n"
         ".B \\-\\-gm\n"
         "with\n"
         ".B \\-\\-gs\n"
         "says\n"
         ".BR " +
         quoted({"-m", "--gm", "--gs"}) + " .\n";
}

std::string readme_rows() {
  std::string rows = "| option | effect |\n|---|---|\n";
  for (const OptionRule& rule : option_rules()) {
    const OptionText* text = text_of(rule);
    rows += "| " + readme_names(rule) + " | " + readme_needs(rule) +
            (text != nullptr ? text->readme : "(no text)") + " |\n";
  }
  return rows;
}

std::string completion_lines() {
  std::string lines;
  for (const OptionRule& rule : option_rules()) {
    const std::string letter = rule.letter != 0 ? std::string("-") + rule.letter : "-";
    lines += "    \"" + letter + " --" + rule.name + " " + completion_takes(rule) + "\"\n";
  }
  return lines;
}

std::vector<MadeDoc> made_docs(const std::function<std::string(const std::string& path)>& read) {
  std::string texts_problem;
  for (const OptionRule& rule : option_rules()) {
    if (text_of(rule) == nullptr && texts_problem.empty()) {
      texts_problem = std::string("src/cli/option_texts.cpp: no text for --") + rule.name;
    }
  }
  if (option_texts().size != option_rules().size && texts_problem.empty()) {
    texts_problem = "src/cli/option_texts.cpp: a text for an option the table has not";
  }
  std::vector<MadeDoc> docs;
  MadeDoc manual{"doc/sngcut.1", read("doc/sngcut.1"), texts_problem};
  manual.made = put_in_place(manual.made, ".\\\" The options, made from src/cli/option_rules.cpp",
                             ".SH ", manual_entries(), manual.path, &manual.problem);
  manual.made = put_in_place(manual.made, ".\\\" The parser's words for mistakes in the options",
                             ".SH ", manual_mistakes(), manual.path, &manual.problem);
  docs.push_back(manual);
  MadeDoc readme{"README.md", read("README.md"), texts_problem};
  readme.made =
      put_in_place(readme.made, "<!-- The options, made from src/cli/option_rules.cpp -->", "\n",
                   readme_rows(), readme.path, &readme.problem);
  docs.push_back(readme);
  MadeDoc completion{"completion/sngcut.bash", read("completion/sngcut.bash"), ""};
  completion.made = put_in_place(completion.made, "  local -a table=(", "  )", completion_lines(),
                                 completion.path, &completion.problem);
  docs.push_back(completion);
  return docs;
}

}  // namespace sngcut
