// The real file system on Windows, through the wide-character Win32 calls: song files named by
// their paths, folders walked by the paths their handles stand for.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace sngcut {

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
  OpenedFolder open_folder(FolderHandle parent, const std::string& name) override;
  FolderListing list_folder(FolderHandle folder) override;
  OpenedFile open_source_in(FolderHandle folder, const std::string& name) override;
  void close_folder(FolderHandle folder) override;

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
  // The identity of `path`, following a link there or not: 0, or the system's code for why not.
  static int identity_at(const std::string& path, bool follow_links, FileIdentity* identity);
  // The path of `name` in the walked folder `folder`.
  std::string walked_path(FolderHandle folder, const std::string& name);

  // The paths of the folders open_folder() handed out, by handle: Windows folders have none.
  // Under `walked_lock_`, the one thing the calls share between threads.
  std::vector<std::string> walked_folders_;
  std::mutex walked_lock_;
};

}  // namespace sngcut
