// What a run must not write over: the files it reads, and the song files it wrote already.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/disk.h"

namespace sngcut {

struct FileIdentityHash {
  size_t operator()(const FileIdentity& identity) const {
    return std::hash<uint64_t>()(identity.inode) ^ (std::hash<uint64_t>()(identity.device) << 1);
  }
};

// The files a run reads, each with the source that reads it, so that no song file replaces one:
// a source by the file its name leads to, and by its name itself (a symbolic link given as a
// source is the user's too).
class SourceFiles {
 public:
  // Notes `identity` as `source`'s, unless an earlier source's already.
  void add(const FileIdentity& identity, const std::string& source);
  // The source `identity` is, or null.
  const std::string* find(const FileIdentity& identity) const;

 private:
  std::unordered_map<FileIdentity, std::string, FileIdentityHash> sources_;
};

// The song files written in a run, each with the source whose song it holds: keyed on the
// identity of the folder and the name in it, so that no spelling of the folder (a "..", a
// symbolic link, an absolute path) writes one twice. Each writer (a source, an archive's member)
// is noted with its name, kept here, so that two with one name are still two.
class WrittenNames {
 public:
  explicit WrittenNames(DiskWriter& disk) : disk_(disk) {}
  // Notes a writer of song files, by its name as the messages say it; its number for claim().
  size_t add_writer(std::string name);
  // Notes that writer `writer` writes `path`; the name of the writer that wrote it earlier in
  // the run (valid until the next add_writer()), or null.
  const std::string* claim(const std::string& path, size_t writer);

 private:
  // What stands for the folder spelt `folder`: its identity, or where it can't be looked up its
  // spelling.
  const std::string& folder_key(const std::string& folder);

  DiskWriter& disk_;
  std::map<std::string, std::string> folder_keys_;  // by spelling, looked up once each
  std::vector<std::string> writer_names_;           // by number
  std::unordered_map<std::string, size_t> writers_;
};

}  // namespace sngcut
