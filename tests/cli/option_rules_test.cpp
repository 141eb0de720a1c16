// The table of options holds together: every relation names options the table has, with values
// they take, and every option that needs another says so in its help.
#include "cli/option_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace sngcut {

namespace {

const OptionRule* rule_named(const std::string& name) {
  for (const OptionRule& rule : option_rules()) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

// What is wrong with "name" or "name=value" as a relation names it: "" where nothing is.
std::string naming_problem(const std::string& named) {
  const size_t equals = named.find('=');
  const OptionRule* rule = rule_named(named.substr(0, equals));
  if (rule == nullptr) return "no option --" + named.substr(0, equals);
  if (equals == std::string::npos) return "";
  if (rule->value_name == nullptr) return "--" + std::string(rule->name) + " takes no value";
  if (rule->choices == nullptr) return "";
  const std::string choices = std::string(" ") + rule->choices + " ";
  const std::string value = " " + named.substr(equals + 1) + " ";
  return choices.find(value) != std::string::npos ? "" : named + " is none of its choices";
}

// A relation naming an option the table has not, or a value it never takes, would hold never
// (a need never met refuses the option always; an exclusion never breaks).
TEST(OptionRelations, NameOptionsOfTheTableWithValuesTheyTake) {
  for (const OptionRelation& relation : option_relations()) {
    for (const char* list : {relation.options, relation.others}) {
      std::istringstream words(list);
      for (std::string named; words >> named;) {
        EXPECT_EQ(naming_problem(named), "") << relation.options << " / " << relation.others;
      }
    }
  }
}

// --help is written by hand: an option needing another names there what the docs print it as
// needing ("with -m, ...").
TEST(OptionRelations, TheHelpOfAnOptionNamesWhatItNeeds) {
  for (const OptionRule& rule : option_rules()) {
    const char* const needs = needs_in_docs(rule);
    if (needs == nullptr) continue;
    const std::string first(needs, std::strcspn(needs, " "));
    const OptionRule* needed = rule_named(first.substr(0, first.find('=')));
    ASSERT_NE(needed, nullptr) << first;
    const std::string help = rule.help;
    const bool named = help.find("--" + first) != std::string::npos ||
                       (needed->letter != 0 &&
                        help.find(std::string("-") + needed->letter + ",") != std::string::npos);
    EXPECT_TRUE(named) << "--" << rule.name << "'s help doesn't name --" << first << ": " << help;
  }
}

}  // namespace

}  // namespace sngcut
