// Expands folders, gives each source its output folder, and refuses plans that would write one
// name twice or write into the tree being searched.
#include "source_plan.h"

#include <algorithm>
#include <map>

#include "archive/archive_plan.h"
#include "output_name.h"
#include "platform.h"

namespace {

bool is_separator(char c) {
  return platform::kFolderSeparators.find(c) != std::string::npos;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return is_separator(folder.back()) ? folder + name : folder + "/" + name;
}

// The last part of a path: its file name, or a folder's own name.
std::string file_name(std::string path) {
  while (path.size() > 1 && is_separator(path.back())) path.pop_back();
  const size_t folder_end = path.find_last_of(platform::kFolderSeparators);
  return folder_end == std::string::npos ? path : path.substr(folder_end + 1);
}

// `path` without its "./" parts, so that two spellings of one folder compare equal.
std::string without_dots(const std::string& path) {
  std::string result;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(platform::kFolderSeparators, start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part != "." && !(part.empty() && !result.empty())) {
      result += part;
      if (end < path.size()) result += '/';
    }
    start = end + 1;
  }
  return result;
}

// A regular file found below a folder given with -r, and its path below that folder.
struct Found {
  std::string path;
  std::string below;
};

// Every regular file below `folder`, each folder's names in order; the folders' identities go
// into `searched`.
bool walk(Disk& disk, const std::string& folder, const std::string& below,
          std::vector<Found>* found, std::vector<FileIdentity>* searched, std::string* problem) {
  FileIdentity identity;
  if (disk.identify(folder, &identity)) searched->push_back(identity);
  std::vector<FolderEntry> entries;
  if (!disk.list_folder(folder, &entries)) {
    *problem = folder + ": " + platform::error_text(disk.last_error());
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    const std::string path = join(folder, entry.name);
    const std::string path_below = below.empty() ? entry.name : below + "/" + entry.name;
    if (entry.kind == FolderEntry::kFile) {
      found->push_back({path, path_below});
    } else if (entry.kind == FolderEntry::kFolder &&
               !walk(disk, path, path_below, found, searched, problem)) {
      return false;
    }
  }
  return true;
}

// Whether `folder`, or where it would be made, is one of the folders searched: its nearest
// part that exists is one of them.
bool is_inside(Disk& disk, std::string folder, const std::vector<FileIdentity>& searched) {
  for (;;) {
    FileIdentity identity;
    if (disk.is_folder(folder.empty() ? "." : folder) &&
        disk.identify(folder.empty() ? "." : folder, &identity)) {
      return std::find(searched.begin(), searched.end(), identity) != searched.end();
    }
    if (folder.empty()) return false;
    while (!folder.empty() && is_separator(folder.back())) folder.pop_back();
    const size_t folder_end = folder.find_last_of(platform::kFolderSeparators);
    folder = folder_end == std::string::npos ? "" : folder.substr(0, folder_end);
  }
}

}  // namespace

std::string plan_sources(Disk& disk, const Options& options, std::vector<Source>* sources) {
  const bool writes = !options.list;
  std::vector<FileIdentity> searched;
  bool expanded = false;  // some folder stood for the files below it
  for (const std::string& operand : options.sources) {
    if (operand == "-") {
      sources->push_back({operand, "stdin", "", -1});
    } else if (options.recursive && disk.is_folder(operand)) {
      if (writes && options.output_folder.empty()) {
        return "-r needs -o DIR: song files written into the folders searched would be found "
               "again";
      }
      std::vector<Found> found;
      std::string problem;
      if (!walk(disk, operand, "", &found, &searched, &problem)) return problem;
      for (const Found& file : found) {
        sources->push_back({file.path, file.path, join(options.output_folder, file.below),
                            disk.size_of(file.path)});
      }
      expanded = true;
    } else {
      sources->push_back({operand, operand, "", disk.size_of(operand)});
    }
  }
  if (writes && !options.output_folder.empty() &&
      is_inside(disk, options.output_folder, searched)) {
    return "the output folder '" + options.output_folder +
           "' is inside a folder being searched: its song files would be found again";
  }

  // Where each source's songs go, and no two sources' song files under one name.
  const bool own_folders = !options.output_folder.empty() && (sources->size() > 1 || expanded);
  std::map<std::string, const Source*> taken;
  for (Source& source : *sources) {
    if (!options.output_folder.empty() && source.output_folder.empty()) {
      source.output_folder = own_folders
                                 ? join(options.output_folder, file_name(source.named_after))
                                 : options.output_folder;
    }
    if (!writes) continue;
    // Song files share names where their first one does: the folder and the name's stem.
    const std::string first =
        without_dots(source.output_folder.empty()
                         ? output_name(NameRule{source.named_after, {}}, 0)
                         : join(source.output_folder,
                                file_name(output_name(NameRule{source.named_after, {}}, 0))));
    const auto [where, fresh] = taken.emplace(first, &source);
    if (!fresh) {
      return "'" + where->second->path + "' and '" + source.path + "' would both write " + first +
             (own_folders ? "" : ", ...; give each its own folder with -o DIR");
    }
  }
  // Last, as it opens the sources. The song files' names are settled: a compressed stream's
  // folder below DIR is named as the file is, suffix and all.
  return classify_sources(disk, options, sources);
}
