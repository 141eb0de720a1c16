// A view of a Disk that several threads use at once: the run's thread and the workers that
// write audio files. Each thread has a view of its own, which notes its own failures' codes;
// every call but read_at(), which is safe from any thread, holds the one lock they share.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace sngcut {

class LockedDisk : public Disk {
 public:
  LockedDisk(Disk& disk, std::mutex& lock) : disk_(disk), lock_(lock) {}

  bool open_source(const std::string& path, FileHandle* file, FileIdentity* identity,
                   int64_t* size) override;
  bool open_standard_input(FileHandle* file, FileIdentity* identity, int64_t* size) override;
  int64_t read(FileHandle file, uint8_t* data, size_t size) override;
  int64_t read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) override;
  bool is_regular_file(FileHandle file) override;
  bool identify(const std::string& path, FileIdentity* identity) override;
  bool identify_entry(const std::string& path, FileIdentity* identity) override;
  bool was_absent(const std::string& path) override;
  CreateResult create_new(const std::string& path, FileHandle* file) override;
  bool create_unnamed(const std::string& path, FileHandle* file) override;
  CreateResult link_unnamed(FileHandle file, const std::string& path) override;
  bool write(FileHandle file, const uint8_t* data, size_t size) override;
  bool write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) override;
  bool write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) override;
  bool close(FileHandle file) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool make_folder(const std::string& path) override;
  bool is_folder(const std::string& path) override;
  int64_t size_of(const std::string& path) override;
  bool is_device(const std::string& path) override;
  bool can_write_in(const std::string& path) override;
  bool open_folder(FolderHandle parent, const std::string& name, FolderHandle* folder,
                   FileIdentity* identity) override;
  bool list_folder(FolderHandle folder, std::vector<FolderEntry>* entries) override;
  bool open_source_in(FolderHandle folder, const std::string& name, FileHandle* file,
                      FileIdentity* identity, int64_t* size, FolderEntry::Kind* kind) override;
  void close_folder(FolderHandle folder) override;

 private:
  // Makes the call under the lock, and notes the disk's code for why it failed, if it did.
  template <class Call>
  auto locked(Call call);

  Disk& disk_;
  std::mutex& lock_;
};

}  // namespace sngcut
