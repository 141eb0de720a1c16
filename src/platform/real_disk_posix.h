// The real file system on POSIX systems, with what it keeps between calls: the folder of the
// song files, open, and the names it held at first, under a lock of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/disk.h"

namespace sngcut {

// Keeps the folder of the song files open, so that each one is made and named relative to it
// instead of by walking its path each time; a path too long for the system to take whole is
// reached in pieces (platform/long_path_posix.h), so that every call here takes a path of any
// length.
class RealDisk final : public Disk {
 public:
  RealDisk() = default;
  ~RealDisk() override;
  RealDisk(const RealDisk&) = delete;
  RealDisk& operator=(const RealDisk&) = delete;

  PathLook look(const std::string& path, Links links) override;
  DiskStatus close(FileHandle file) override;

  OpenedFile open_source(const std::string& path) override;
  OpenedFile open_standard_input() override;
  int64_t read(FileHandle file, uint8_t* data, size_t size, int* error) override;
  int64_t read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) override;
  bool is_regular_file(FileHandle file) override;
  PathLook look_for_reading(const std::string& path) override;
  OpenedFolder open_folder(FolderHandle parent, const std::string& name) override;
  FolderListing list_folder(FolderHandle folder) override;
  OpenedFile open_source_in(FolderHandle folder, const std::string& name) override;
  void close_folder(FolderHandle folder) override;

  bool was_absent(const std::string& path) override;
  NewFile create_new(const std::string& path) override;
  NewFile create_unnamed(const std::string& path) override;
  NewFile link_unnamed(FileHandle file, const std::string& path) override;
  TemporaryFile create_temporary() override;
  DiskStatus write(FileHandle file, const uint8_t* data, size_t size) override;
  DiskStatus write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) override;
  DiskStatus write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) override;
  DiskStatus rename(const std::string& from, const std::string& to) override;
  DiskStatus remove(const std::string& path) override;
  DiskStatus make_folder(const std::string& path) override;
  int write_refusal(const std::string& path) override;

 private:
  // What `path` is resolved against, and `*name` the rest of it: the handle of its folder,
  // opened when that differs from the last path's, or where the folder can't be opened the
  // current folder's, with all of `path`. Under `folder_lock_`, held until the call made with
  // the handle is done.
  int64_t folder_of(const std::string& path, std::string* name);

  // The one thing the calls share between threads: the song files' folder and what is known
  // of it, changed by the calls that make, name and remove files in it.
  std::mutex folder_lock_;

  int64_t folder_ = -1;
  std::string folder_path_;
  // The names in it when it was opened, if it held few enough to list.
  std::unordered_set<std::string> folder_names_;
  bool folder_listed_ = false;
  bool folder_has_unnamed_files_ = true;  // until the file system says otherwise
  bool link_through_proc_ = false;        // linking by handle needs a privilege, /proc none
};

}  // namespace sngcut
