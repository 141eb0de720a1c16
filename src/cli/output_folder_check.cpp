// Resolves output folders against the disk as it is, without making anything.
#include "cli/output_folder_check.h"

#include <set>

#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

// The last name of `prefix`, a path that ends with no separator.
std::string last_name(const std::string& prefix) {
  return last_path_name(prefix, platform::kFolderSeparators);
}

}  // namespace

OutputFolderPlace place_output_folder(Disk& disk, const std::string& folder) {
  OutputFolderPlace place;
  const std::vector<std::string> prefixes = platform::folders_along(folder);
  if (prefixes.empty()) {  // a root, or nothing: the current folder
    place.existing = folder.empty() ? "." : folder;
    return place;
  }
  // The root the first name hangs from: "/", "C:\", or none.
  std::string existing = prefixes[0].substr(0, prefixes[0].size() - last_name(prefixes[0]).size());
  for (const std::string& prefix : prefixes) {
    const std::string name = last_name(prefix);
    if (name == "." || name.empty()) continue;
    if (!place.to_make.empty()) {
      if (name == "..") {
        place.to_make.pop_back();
      } else {
        place.to_make.push_back(name);
      }
      continue;
    }
    const std::string candidate = join_path(existing, name, platform::kFolderSeparators);
    const PathLook found = disk.look(candidate, Links::kFollow);
    if (found.is_folder()) {
      existing = candidate;
      continue;
    }
    if (found.found()) {  // there, and no folder
      place.error = found.folder_error();
      break;
    }
    place.to_make.push_back(name);
  }
  place.existing = existing.empty() ? "." : existing;
  return place;
}

Failure unmakeable_output_folder(Disk& disk, const std::vector<std::string>& folders) {
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    if (folder.empty() || !seen.insert(folder).second) continue;
    const OutputFolderPlace place = place_output_folder(disk, folder);
    if (place.error != 0) return {RunFailure::kCreateFailed, folder, place.error};
    if (const int refusal = disk.write_refusal(place.existing)) {
      return {RunFailure::kCreateFailed, folder, refusal};
    }
  }
  return {};
}

}  // namespace sngcut
