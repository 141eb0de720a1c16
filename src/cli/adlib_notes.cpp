// The timbres a song lacks or uses, said once per song.
#include "cli/adlib_notes.h"

namespace sngcut {

namespace {

std::string listed(const std::vector<adlib::TimbreKey>& keys) {
  std::string text;
  for (const adlib::TimbreKey& key : keys) {
    if (!text.empty()) text += ", ";
    text += "patch " + std::to_string(key.patch) + " bank " + std::to_string(key.bank);
  }
  return text;
}

}  // namespace

std::vector<std::string> adlib_notes(const AudioOutcome& outcome) {
  std::vector<std::string> notes;
  if (!outcome.missing_timbres.empty()) {
    notes.push_back("asks for timbres the bank lacks (" + listed(outcome.missing_timbres) +
                    "): their notes are silent");
  }
  if (!outcome.lists_timbres && !outcome.used_timbres.empty()) {
    notes.push_back("lists no timbres; it plays " + listed(outcome.used_timbres));
  }
  return notes;
}

}  // namespace sngcut
