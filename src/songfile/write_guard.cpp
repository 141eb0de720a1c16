// Keeps the run's sources and the song files it wrote, by identity rather than by spelling.
#include "songfile/write_guard.h"

#include <utility>

#include "platform/platform.h"

namespace sngcut {

void SourceFiles::add(const FileIdentity& identity, const std::string& source) {
  sources_.emplace(identity, source);
}

const std::string* SourceFiles::find(const FileIdentity& identity) const {
  const auto found = sources_.find(identity);
  return found == sources_.end() ? nullptr : &found->second;
}

const std::string& WrittenNames::folder_key(const std::string& folder) {
  const auto known = folder_keys_.find(folder);
  if (known != folder_keys_.end()) return known->second;
  const PathLook found = disk_.look(folder.empty() ? "." : folder, Links::kFollow);
  // '\0' ends every key, which no name holds: a key is never the start of another.
  const std::string key = found.found() ? std::to_string(found.identity.device) + ":" +
                                              std::to_string(found.identity.inode) + '\0'
                                        : "as spelt " + folder + '\0';
  return folder_keys_.emplace(folder, key).first->second;
}

size_t WrittenNames::add_writer(std::string name) {
  writer_names_.push_back(std::move(name));
  return writer_names_.size() - 1;
}

const std::string* WrittenNames::claim(const std::string& path, size_t writer) {
  const size_t folder_end = path.find_last_of(platform::kFolderSeparators);
  const size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
  const std::string key = folder_key(path.substr(0, name_start)) + path.substr(name_start);
  const auto [where, fresh] = writers_.emplace(key, writer);
  return fresh || where->second == writer ? nullptr : &writer_names_[where->second];
}

}  // namespace sngcut
