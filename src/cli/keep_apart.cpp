// Each source named on the command line given a folder of its own below DIR, for --keep-apart.
#include "cli/keep_apart.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

// The names along `path`, without the empty ones and "." that change nothing.
std::vector<std::string> names_along(const std::string& path) {
  if (path == "-") return {"stdin"};
  std::vector<std::string> names;
  std::string name;
  for (size_t at = 0; at <= path.size(); ++at) {
    const bool separator =
        at == path.size() ||
        std::string_view(platform::kFolderSeparators).find(path[at]) != std::string_view::npos;
    if (!separator) {
      name += path[at];
      continue;
    }
    if (!name.empty() && name != ".") names.push_back(name);
    name.clear();
  }
  return names;
}

std::string joined(std::vector<std::string>::const_iterator from,
                   std::vector<std::string>::const_iterator to) {
  std::string path;
  for (; from != to; ++from) path = join_path(path, *from, platform::kFolderSeparators);
  return path;
}

// Each of `paths` below the folder they all share, keeping at least its last name; the index
// of one that no folder below DIR can stand for (one that climbs out of it, '..', or a folder
// of no name of its own, '.'), or -1 where there is none.
long below_shared(const std::vector<std::vector<std::string>>& paths,
                  std::vector<std::string>* below) {
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) return static_cast<long>(i);
  }
  size_t shared = paths[0].size() - 1;
  for (const auto& path : paths) {
    shared = std::min(shared, path.size() - 1);
    const auto differs =
        std::mismatch(path.begin(), path.begin() + static_cast<long>(shared), paths[0].begin());
    shared = static_cast<size_t>(differs.first - path.begin());
  }
  below->clear();
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto from = paths[i].begin() + static_cast<long>(shared);
    if (std::find(from, paths[i].end(), "..") != paths[i].end()) return static_cast<long>(i);
    below->push_back(joined(from, paths[i].end()));
  }
  return -1;
}

// Why the source `refused` (an index of `named`), with another of them, can't be kept apart.
std::string cant_keep_apart(const std::vector<std::string>& named, long refused,
                            const std::vector<std::vector<std::string>>& paths,
                            const std::string& what, const std::string& output_folder) {
  const size_t one = static_cast<size_t>(refused), other = one == 0 ? 1 : 0;
  return "'" + named[std::min(one, other)] + "' and '" + named[std::max(one, other)] + "' " + what +
         " that --keep-apart can't keep apart below '" + output_folder + "' (" +
         (paths[one].empty() ? "'" + named[one] + "' has no name of its own"
                             : "a '..' in the path") +
         "): give them separate runs";
}

// With several folders given to -r, each one's files below its own path below the folders'
// shared one, as sources of one name are: the same file below two of them clashes no more.
std::string keep_folders_apart(const SourcePlanSettings& settings, std::vector<Source>* sources) {
  std::vector<std::string> roots;
  for (const Source& source : *sources) {
    if (!source.walk_root.empty() &&
        std::find(roots.begin(), roots.end(), source.walk_root) == roots.end()) {
      roots.push_back(source.walk_root);
    }
  }
  if (roots.size() < 2) return "";
  std::vector<std::vector<std::string>> paths;
  for (const std::string& root : roots) paths.push_back(names_along(root));
  std::vector<std::string> below;
  if (const long refused = below_shared(paths, &below); refused >= 0) {
    return cant_keep_apart(roots, refused, paths, "are folders", settings.output_folder);
  }
  for (Source& source : *sources) {
    if (source.walk_root.empty()) continue;
    const size_t root = static_cast<size_t>(
        std::find(roots.begin(), roots.end(), source.walk_root) - roots.begin());
    source.output_folder = join_path(
        join_path(settings.output_folder, below[root], platform::kFolderSeparators),
        joined(source.names_below.begin(), source.names_below.end()), platform::kFolderSeparators);
  }
  return "";
}

}  // namespace

std::string keep_sources_apart(const SourcePlanSettings& settings, std::vector<Source>* sources) {
  if (!settings.keep_apart || settings.list) return "";
  if (settings.output_folder.empty()) {
    return "--keep-apart needs -o DIR: it puts each source's songs in a folder of its own there";
  }
  if (std::string refused = keep_folders_apart(settings, sources); !refused.empty()) {
    return refused;
  }
  // The sources given by name, by the file name their folder would take.
  std::map<std::string, std::vector<Source*>> by_name;
  for (Source& source : *sources) {
    if (!source.names_below.empty() || !source.walk_root.empty()) continue;
    const std::vector<std::string> names = names_along(source.path);
    if (!names.empty()) by_name[names.back()].push_back(&source);
  }
  for (const auto& [name, sharing] : by_name) {
    std::vector<std::vector<std::string>> paths;
    for (const Source* source : sharing) paths.push_back(names_along(source->path));
    // The folders they all share are left out; a source alone keeps only its file name.
    std::vector<std::string> below;
    if (const long refused = below_shared(paths, &below); refused >= 0) {
      std::vector<std::string> named;
      for (const Source* source : sharing) named.push_back(source->path);
      return cant_keep_apart(named, refused, paths, "share a name", settings.output_folder);
    }
    for (size_t i = 0; i < sharing.size(); ++i) {
      sharing[i]->output_folder =
          join_path(settings.output_folder, below[i], platform::kFolderSeparators);
    }
  }
  return "";
}

}  // namespace sngcut
