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

}  // namespace

std::string keep_sources_apart(const Options& options, std::vector<Source>* sources) {
  if (!options.keep_apart || options.list) return "";
  if (options.output_folder.empty()) {
    return "--keep-apart needs -o DIR: it puts each source's songs in a folder of its own there";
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
    size_t shared = paths[0].size() - 1;
    for (const auto& path : paths) {
      shared = std::min(shared, path.size() - 1);
      const auto differs =
          std::mismatch(path.begin(), path.begin() + static_cast<long>(shared), paths[0].begin());
      shared = static_cast<size_t>(differs.first - path.begin());
    }
    for (size_t i = 0; i < sharing.size(); ++i) {
      const auto below = paths[i].begin() + static_cast<long>(shared);
      if (std::find(below, paths[i].end(), "..") != paths[i].end()) {
        return "'" + sharing[0]->path + "' and '" + sharing[1]->path +
               "' share a name that --keep-apart can't keep apart below '" + options.output_folder +
               "' (a '..' in the path): give them separate runs";
      }
      sharing[i]->output_folder = join_path(options.output_folder, joined(below, paths[i].end()),
                                            platform::kFolderSeparators);
    }
  }
  return "";
}

}  // namespace sngcut
