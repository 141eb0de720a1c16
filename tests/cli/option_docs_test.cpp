// The manual page, the bash completion and README's table of options name every option of the
// options' table, and no other.
#include "cli/option_docs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_rules.h"

namespace sngcut {

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a table of options names: its long names, and each letter with its long name.
struct Named {
  std::set<std::string> names;
  std::map<char, std::string> letters;
};

Named from_table() {
  Named named;
  for (const OptionRule& rule : option_rules()) {
    named.names.insert(rule.name);
    if (rule.letter != 0) named.letters[rule.letter] = rule.name;
  }
  return named;
}

// The options of one of the manual's tags, such as `.BR \-o ", " \-\-output\-dir =\fIdir\fR`:
// its words split at spaces, quotes and '='.
void add_tag(std::string tag, Named* named, std::vector<std::string>* problems) {
  for (size_t at = tag.find("\\-"); at != std::string::npos; at = tag.find("\\-", at)) {
    tag.erase(at, 1);
  }
  for (char& c : tag) {
    if (c == '"' || c == '=' || c == ',') c = ' ';
  }
  std::istringstream words(tag);
  std::string name;
  std::vector<char> letters;
  for (std::string word; words >> word;) {
    if (word.rfind("--", 0) == 0) {
      name = word.substr(2);
    } else if (word.size() == 2 && word[0] == '-') {
      letters.push_back(word[1]);
    }
  }
  if (name.empty()) {
    problems->push_back("a tag with no long option: " + tag);
    return;
  }
  named->names.insert(name);
  for (const char letter : letters) named->letters[letter] = name;
}

// The tags (the line after each .TP) of the manual's OPTIONS section.
Named from_manual(const std::string& page, std::vector<std::string>* problems) {
  Named named;
  bool in_options = false;
  bool tag_next = false;
  for (const std::string& line : lines_of(page)) {
    if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (tag_next) add_tag(line, &named, problems);
    tag_next = line == ".TP";
  }
  return named;
}

// The first cells of the rows of README's table of options: "| `-o DIR`, `--output-dir=DIR` |",
// "| `--progress`, `--no-progress` |": each long option a tag, with the letter before it.
Named from_readme(const std::string& readme, std::vector<std::string>* problems) {
  Named named;
  bool in_options = false;
  for (const std::string& line : lines_of(readme)) {
    if (line.rfind("#", 0) == 0) in_options = line == "### Options";
    if (!in_options || line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    std::string letter;
    for (size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', cell.find('`', open + 1) + 1)) {
      const std::string item = cell.substr(open + 1, cell.find('`', open + 1) - open - 1);
      if (item.rfind("--", 0) == 0) {
        add_tag(letter + " " + item, &named, problems);
        letter.clear();
      } else {
        letter = item;
      }
    }
    if (!letter.empty()) problems->push_back("a letter with no long option: " + line);
  }
  return named;
}

// One line of the completion's table: `"-o --output-dir dir"`.
struct CompletionLine {
  std::string letter, name, takes;
};

std::vector<CompletionLine> completion_table(const std::string& script) {
  std::vector<CompletionLine> table;
  bool in_table = false;
  for (const std::string& line : lines_of(script)) {
    if (line.find("local -a table=(") != std::string::npos) {
      in_table = true;
    } else if (in_table && line.find(')') != std::string::npos &&
               line.find('"') == std::string::npos) {
      break;
    } else if (in_table) {
      std::istringstream words(
          line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
      CompletionLine entry;
      words >> entry.letter >> entry.name >> entry.takes;
      table.push_back(entry);
    }
  }
  return table;
}

TEST(OptionDocs, TheManualGivesEveryOptionOfTheTableAndNoOther) {
  std::vector<std::string> problems;
  const Named manual = from_manual(read_text(SNGCUT_SOURCE_DIR "/doc/sngcut.1"), &problems);
  const Named table = from_table();
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(manual.names, table.names) << "doc/sngcut.1's OPTIONS and the options' table";
  EXPECT_EQ(manual.letters, table.letters) << "doc/sngcut.1's OPTIONS and the options' table";
}

TEST(OptionDocs, TheReadmeGivesEveryOptionOfTheTableAndNoOther) {
  std::vector<std::string> problems;
  const Named readme = from_readme(read_text(SNGCUT_SOURCE_DIR "/README.md"), &problems);
  const Named table = from_table();
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(readme.names, table.names) << "README.md's options and the options' table";
  EXPECT_EQ(readme.letters, table.letters) << "README.md's options and the options' table";
}

// And the completion knows of each whether it takes a value, and which where they are a few.
TEST(OptionDocs, TheCompletionOffersEveryOptionOfTheTableAndNoOther) {
  const std::vector<CompletionLine> lines =
      completion_table(read_text(SNGCUT_SOURCE_DIR "/completion/sngcut.bash"));
  Named completion;
  std::map<std::string, std::string> takes;
  for (const CompletionLine& line : lines) {
    completion.names.insert(line.name.substr(2));
    if (line.letter != "-") completion.letters[line.letter[1]] = line.name.substr(2);
    takes[line.name.substr(2)] = line.takes;
  }
  const Named table = from_table();
  EXPECT_EQ(completion.names, table.names) << "completion/sngcut.bash and the options' table";
  EXPECT_EQ(completion.letters, table.letters) << "completion/sngcut.bash and the options' table";
  for (const OptionRule& rule : option_rules()) {
    const std::string& what = takes[rule.name];
    EXPECT_EQ(what == "-", rule.value_name == nullptr) << rule.name << " takes " << what;
    std::string choices = what;
    for (char& c : choices) c = c == '|' ? ' ' : c;
    if (rule.choices != nullptr) {
      EXPECT_EQ(choices, rule.choices) << rule.name;
    } else {
      EXPECT_EQ(what.find('|'), std::string::npos) << rule.name << " takes no few values";
    }
  }
}

// The generator of the docs, on files of its own: what it makes is put after each marker and
// nothing else of the file changes; a file without its marker is named, not written.
const MadeDoc& made_doc(const std::vector<MadeDoc>& docs, const std::string& path) {
  for (const MadeDoc& doc : docs) {
    if (doc.path == path) return doc;
  }
  static const MadeDoc none{};
  return none;
}

TEST(OptionDocs, AreMadeAfterTheirMarkersAndNowhereElse) {
  std::map<std::string, std::string> docs_read = {
      {"doc/sngcut.1",
       ".SH OPTIONS\nHand written.\n.\\\" The options, made from src/cli/option_rules.cpp\n"
       ".TP\n.B \\-\\-stale\nGone.\n.SH DIAGNOSTICS\nBy hand.\n"
       ".\\\" The parser's words for mistakes in the options\nStale.\n.SH SIGNALS\nEnd.\n"},
      {"README.md",
       "### Options\n\n<!-- The options, made from src/cli/option_rules.cpp -->\n| stale |\n\n"
       "After.\n"},
      {"completion/sngcut.bash", "_sngcut() {\n  local -a table=(\n    \"stale\"\n  )\n}\n"},
  };
  const auto read_doc = [&](const std::string& path) { return docs_read[path]; };
  const std::vector<MadeDoc> docs = made_docs(read_doc);
  ASSERT_EQ(docs.size(), 3u);
  for (const MadeDoc& doc : docs) EXPECT_EQ(doc.problem, "") << doc.path;
  EXPECT_EQ(made_doc(docs, "doc/sngcut.1").made,
            ".SH OPTIONS\nHand written.\n.\\\" The options, made from src/cli/option_rules.cpp\n" +
                manual_entries() + ".SH DIAGNOSTICS\nBy hand.\n" +
                ".\\\" The parser's words for mistakes in the options\n" + manual_mistakes() +
                ".SH SIGNALS\nEnd.\n");
  EXPECT_EQ(made_doc(docs, "README.md").made,
            "### Options\n\n<!-- The options, made from src/cli/option_rules.cpp -->\n" +
                readme_rows() + "\nAfter.\n");
  EXPECT_EQ(made_doc(docs, "completion/sngcut.bash").made,
            "_sngcut() {\n  local -a table=(\n" + completion_lines() + "  )\n}\n");

  docs_read["README.md"] = "### Options\n\n| option | effect |\n";
  const std::vector<MadeDoc> unmarked_docs = made_docs(read_doc);
  const MadeDoc& unmarked = made_doc(unmarked_docs, "README.md");
  EXPECT_NE(unmarked.problem.find("README.md: no line"), std::string::npos) << unmarked.problem;
}

// What the manual quotes of the parser is what it says, --audio's choices and all.
TEST(OptionDocs, TheManualQuotesTheParsersWords) {
  const std::string mistakes = manual_mistakes();
  EXPECT_NE(mistakes.find("\"invalid argument 'wave' for '\\-\\-audio' (wav, flac, ogg, opus, "
                          "mp3 or vgm)\""),
            std::string::npos)
      << mistakes;
  EXPECT_NE(mistakes.find("\"option '\\-\\-gm' needs \\-\\-midi\""), std::string::npos) << mistakes;
}

}  // namespace

}  // namespace sngcut
