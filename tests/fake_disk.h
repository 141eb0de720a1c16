// An in-memory file system for the tests and the fuzzer, where any call can be made to fail.
// Its calls may come from several threads at once, as a parallel scan makes them.
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace sngcut {

class FakeDisk : public Disk {
 public:
  enum Call {
    kOpenSource,
    kRead,
    kLook,
    kCreate,
    kWrite,
    kClose,
    kRename,
    kRemove,
    kMakeFolder,
    kListFolder,
    kCreateUnnamed,
    kLink,
    kOpenFolder,
    kCanWriteIn,
    kCalls
  };

  using Contents = std::shared_ptr<std::vector<uint8_t>>;

  // Names and what they hold; two names sharing contents are hard links of one file.
  std::map<std::string, Contents> files;
  std::vector<std::string> folders;
  // Symbolic links and the names they lead to.
  std::map<std::string, std::string> symlinks;
  // What standard input holds: a pipe, read as far as it goes.
  Contents standard_input = std::make_shared<std::vector<uint8_t>>();
  // At most this many bytes a read, to cut the source into small blocks.
  size_t max_read = SIZE_MAX;
  // A read of the byte at this offset of a source fails, as on a bad sector (-1: none).
  int64_t unreadable_at = -1;
  // Whether files with no name can be made and linked, as on Linux; without, as on other
  // systems, song files are written under a temporary name.
  bool unnamed_files = false;
  // Whether was_absent() tells, by the names there were at its first call.
  bool lists_folders = false;
  // Where create_temporary() says its files are.
  std::string temporary_folder = "/tmp";
  // Files (in `files`) that are devices.
  std::vector<std::string> devices;
  // Folders that can't be opened, as with mode 000 for a user, and folders whose names can be
  // listed but not looked at, as with mode 0644.
  std::vector<std::string> unreadable_folders;
  std::vector<std::string> unsearchable_folders;
  // Folders where no file can be made.
  std::vector<std::string> read_only_folders;
  // Names that are neither files nor folders: a kLink, or a kOther that opens as a pipe.
  std::map<std::string, FolderEntry::Kind> others;

  void add_file(const std::string& name, std::vector<uint8_t> contents);
  void add_link(const std::string& name, const std::string& existing);
  void add_symlink(const std::string& name, const std::string& target) { symlinks[name] = target; }
  // The contents of `name`; empty if there is no such file.
  std::vector<uint8_t> contents(const std::string& name) const;
  bool exists(const std::string& name) const { return files.count(name) != 0; }
  // Changes what `name` holds, as another program writing to it would, while workers may be
  // reading it.
  void rewrite(const std::string& name, const std::function<void(std::vector<uint8_t>&)>& change);
  // Called at the start of each creation of a song file, before the disk looks at it: where a
  // test changes a source between its search and the copy of a song.
  std::function<void()> before_create;
  // Waits until every byte of the sources before `end` has been read at least once: by workers
  // that run ahead of the thread that waits.
  void wait_until_read(int64_t end);

  // Makes the `nth` call of `call` from now on (counting from 1) fail.
  void fail(Call call, int nth) { fail_at_[call] = calls_[call] + nth; }
  int calls(Call call) const { return calls_[call]; }
  int open_handles() const { return static_cast<int>(open_.size() + open_folders_.size()); }

  OpenedFile open_source(const std::string& path) override;
  OpenedFile open_standard_input() override;
  int64_t read(FileHandle file, uint8_t* data, size_t size, int* error) override;
  int64_t read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) override;
  bool is_regular_file(FileHandle file) override;
  PathLook look(const std::string& path, Links links) override;
  bool was_absent(const std::string& path) override;
  NewFile create_new(const std::string& path) override;
  NewFile create_unnamed(const std::string& path) override;
  NewFile link_unnamed(FileHandle file, const std::string& path) override;
  // Counted as a kCreate; its writes as kWrite and its reads as kRead.
  TemporaryFile create_temporary() override;
  DiskStatus write(FileHandle file, const uint8_t* data, size_t size) override;
  DiskStatus write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) override;
  DiskStatus write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) override;
  DiskStatus close(FileHandle file) override;
  DiskStatus rename(const std::string& from, const std::string& to) override;
  DiskStatus remove(const std::string& path) override;
  DiskStatus make_folder(const std::string& path) override;
  int write_refusal(const std::string& path) override;
  OpenedFolder open_folder(FolderHandle parent, const std::string& name) override;
  FolderListing list_folder(FolderHandle folder) override;
  OpenedFile open_source_in(FolderHandle folder, const std::string& name) override;
  void close_folder(FolderHandle folder) override;

  // Whether open_source gives the source's size, as for a regular file.
  bool sizes_known = true;

 private:
  struct OpenFile {
    Contents contents;
    size_t position = 0;
    bool writable = false;
    bool regular = false;  // a source with a size
    bool unnamed = false;  // made by create_unnamed(), not linked yet
    bool device = false;   // one of `devices`: a size and reads at offsets, but no regular file
  };

  OpenFile& opened(FileHandle file);
  // Hands out a handle of `open`, with what open_source() tells of it.
  OpenedFile hand_out(OpenFile open);
  // The bytes a read at `position` hands out; -1 with `*error` set when it fails.
  int64_t read_from(const OpenFile& open, size_t position, uint8_t* data, size_t size, int* error);

  bool has_folder(const std::string& path) const;
  // Where `path` leads: a symbolic link's target, or itself with its "." and ".." parts
  // worked out.
  std::string resolved(const std::string& path) const;
  // Whether anything has the name `path`: a file, a folder, a link.
  bool taken(const std::string& path) const;
  // Counts the call; true if this one is to fail.
  bool fails(Call call) { return ++calls_[call] == fail_at_[call]; }

  std::array<int, kCalls> calls_{};
  std::array<int, kCalls> fail_at_{};
  std::map<FileHandle, OpenFile> open_;
  std::map<FolderHandle, std::string> open_folders_;  // and the path of each
  std::vector<std::string> listed_;  // the names at the first was_absent(), once listed
  bool listed_once_ = false;
  FileHandle next_handle_ = 3;
  std::vector<bool> read_;  // the offsets of the sources that a read has handed out
  std::condition_variable more_read_;
  std::mutex lock_;  // held through each call
};

}  // namespace sngcut
