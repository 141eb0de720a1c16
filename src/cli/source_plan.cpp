// Expands folders, gives each source its output folder, and refuses plans that would write one
// name twice or write into the tree being searched.
#include "cli/source_plan.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/keep_apart.h"
#include "cli/output_folder_check.h"
#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

std::string join(const std::string& folder, const std::string& name) {
  return join_path(folder, name, platform::kFolderSeparators);
}

// The last part of a path: its file name, or a folder's own name.
std::string file_name(const std::string& path) {
  return last_path_name(path, platform::kFolderSeparators);
}

// The last name of `path` once "." and ".." are taken as they lead: "/a/b/../c/." gives "c".
std::string last_name_followed(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end =
        std::min(path.find_first_of(platform::kFolderSeparators, start), path.size());
    const std::string name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names.empty() ? "" : names.back();
}

// A folder's own name, as its audio files' album: "GAME" for "../GAME/", and for "." the name
// of the folder the run is in, so that it is the same from wherever the run starts.
std::string folder_album(const std::string& folder) {
  std::string name = file_name(folder);
  if (name.empty() || name == "." || name == "..") {
    const std::string current = platform::current_folder();
    if (!current.empty()) name = last_name_followed(join(current, folder));
  }
  return name.empty() ? folder : name;
}

// A folder or name at `path` that the walk could not open or look at, for the system's `error`.
Failure unreachable(const std::string& path, int error) {
  return {RunFailure::kCantOpenSource, path, error};
}

// Below the open folder `folder`, whose path is `path` and whose names from the folder operand
// are `names`: every regular file, each folder's names in order, as a source, and each folder or
// name that can't be opened or looked at as a source with its error. Each folder is opened
// relative to the one above it, so depth has no limit but the handles a process may hold.
void walk(Disk& disk, const SourcePlanSettings& settings, FolderHandle folder,
          const std::string& root, const std::string& path, std::vector<std::string>* names,
          std::vector<Source>* sources, std::vector<FileIdentity>* searched) {
  FolderListing listed = disk.list_folder(folder);
  if (!listed.ok()) {
    Source failed{path, path, "", -1};
    failed.failure = unreachable(path, listed.error);
    sources->push_back(failed);
    return;
  }
  std::vector<FolderEntry>& entries = listed.entries;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    const std::string entry_path = join(path, entry.name);
    names->push_back(entry.name);
    Source found{entry_path, entry_path, "", entry.size};
    if (entry.error != 0) found.failure = unreachable(entry_path, entry.error);
    if (entry.kind == FolderEntry::kFile) {
      std::string below;
      for (const std::string& name : *names) below += (below.empty() ? "" : "/") + name;
      found.output_folder =
          settings.output_folder.empty() ? "" : join(settings.output_folder, below);
      found.walk_root = root;
      found.album = folder_album(root);
      found.names_below = *names;
      found.listed = entry.identity;
      found.listed_known = entry.identity_known;
      sources->push_back(found);
    } else if (entry.kind == FolderEntry::kFolder) {
      const OpenedFolder inner = disk.open_folder(folder, entry.name);
      if (inner.ok()) {
        searched->push_back(inner.identity);
        walk(disk, settings, inner.folder, root, entry_path, names, sources, searched);
        disk.close_folder(inner.folder);
      } else {
        found.failure = unreachable(entry_path, inner.error);
        sources->push_back(found);
      }
    } else if (entry.error != 0) {
      sources->push_back(found);
    }
    names->pop_back();
  }
}

// Whether `folder`, once made, is inside one of the folders searched: the nearest folder on its
// path that exists is one of them (those to be made below it are new).
bool is_inside(Disk& disk, const std::string& folder, const std::vector<FileIdentity>& searched) {
  const OutputFolderPlace place = place_output_folder(disk, folder);
  if (place.error != 0) return false;
  const PathLook existing = disk.look(place.existing, Links::kFollow);
  return existing.found() &&
         std::find(searched.begin(), searched.end(), existing.identity) != searched.end();
}

}  // namespace

std::string plan_sources(Disk& disk, const SourcePlanSettings& settings,
                         std::vector<Source>* sources) {
  const bool writes = !settings.list;
  std::vector<FileIdentity> searched;
  for (const std::string& operand : settings.operands) {
    if (operand == "-") {
      sources->push_back({operand, "stdin", "", -1});
      continue;
    }
    const PathLook found = disk.look(operand, Links::kFollow);
    if (settings.recursive && found.is_folder()) {
      if (writes && settings.output_folder.empty()) {
        return "-r needs -o DIR: song files written into the folders searched would be found "
               "again";
      }
      const OpenedFolder root = disk.open_folder(kNoFolder, operand);
      if (root.ok()) {
        searched.push_back(root.identity);
        std::vector<std::string> names;
        walk(disk, settings, root.folder, operand, operand, &names, sources, &searched);
        disk.close_folder(root.folder);
      } else {
        Source failed{operand, operand, "", -1};
        failed.failure = unreachable(operand, root.error);
        sources->push_back(failed);
      }
    } else if (settings.output_folder.empty() && found.device) {
      // Not into the device's folder (/dev): into the current one.
      sources->push_back({operand, file_name(operand), "", found.size});
    } else {
      sources->push_back({operand, operand, "", found.size});
    }
  }
  if (writes && !settings.output_folder.empty() &&
      is_inside(disk, settings.output_folder, searched)) {
    return "the output folder '" + settings.output_folder +
           "' is inside a folder being searched: its song files would be found again";
  }

  // The songs of a source given by name go straight into DIR; a clash between two sources is
  // found by the run, at the first song file of the second.
  for (Source& source : *sources) {
    if (source.output_folder.empty()) source.output_folder = settings.output_folder;
    if (source.album.empty()) {
      source.album = source.path == "-" ? "standard input" : file_name(source.path);
    }
  }
  const std::string apart = keep_sources_apart(settings, sources);
  if (!apart.empty()) return apart;
  // Each source's folder too: `-o .` puts a tree's songs below the tree itself.
  std::set<std::string> checked;
  for (const Source& source : *sources) {
    if (writes && !searched.empty() && !source.failure &&
        checked.insert(source.output_folder).second &&
        is_inside(disk, source.output_folder, searched)) {
      return "the output folder '" + source.output_folder +
             "' is inside a folder being searched: its song files would be found again";
    }
  }
  return "";
}

}  // namespace sngcut
