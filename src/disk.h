// The file system calls sngcut makes, behind an interface that tests can replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which file a name or an open handle refers to, so that two spellings of one file compare equal.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// An open file, as a Disk hands it out.
using FileHandle = int64_t;

enum class CreateResult { kCreated, kExists, kFailed };

// One name in a folder, and what it is without following a symbolic link.
struct FolderEntry {
  enum Kind { kFile, kFolder, kOther };  // kOther: a link, a device, a pipe...
  std::string name;
  Kind kind;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // Opens an existing file for reading. Fails for a name that can't be opened or is a folder.
  // `size` is the file's size (a disk device's too), or -1 for what has none (a pipe).
  virtual bool open_source(const std::string& path, FileHandle* file, FileIdentity* identity,
                           int64_t* size) = 0;
  // The same for standard input; closing the handle leaves standard input itself open.
  virtual bool open_standard_input(FileHandle* file, FileIdentity* identity, int64_t* size) = 0;
  // Reads up to `size` bytes: the count read, 0 at the end of the file, -1 on an error.
  virtual int64_t read(FileHandle file, uint8_t* data, size_t size) = 0;
  // The identity of the file `path` names, following symbolic links; false if it names none.
  virtual bool identify(const std::string& path, FileIdentity* identity) = 0;

  // Creates `path` for writing; kExists if something of that name is already there.
  virtual CreateResult create_new(const std::string& path, FileHandle* file) = 0;
  // Writes all `size` bytes, or fails.
  virtual bool write(FileHandle file, const uint8_t* data, size_t size) = 0;
  virtual bool close(FileHandle file) = 0;
  // Puts `from` in the place of `to`, replacing whatever entry `to` was.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& path) = 0;
  // Makes the one folder `path`; false if it can't, also where something of that name is there.
  virtual bool make_folder(const std::string& path) = 0;
  // Whether `path` names a folder, following symbolic links.
  virtual bool is_folder(const std::string& path) = 0;
  // The size of the file `path` names, following symbolic links (a disk device's too); -1 if it
  // has none or names nothing.
  virtual int64_t size_of(const std::string& path) = 0;
  // The names in the folder `path`, but "." and "..", in no particular order.
  virtual bool list_folder(const std::string& path, std::vector<FolderEntry>* entries) = 0;

  // Makes the folder `path` and its missing parents; true if it exists when done.
  bool create_folders(const std::string& path);

  // The system's code for why the last call that failed did (errno, or GetLastError() on
  // Windows), for the message; platform::error_text() says it in words.
  int last_error() const { return last_error_; }

 protected:
  // Notes why a call failed; returns false, so that a failing call can end with it.
  bool failed(int error) {
    last_error_ = error;
    return false;
  }

 private:
  int last_error_ = 0;
};

// The operating system's file system.
class RealDisk : public Disk {
 public:
  bool open_source(const std::string& path, FileHandle* file, FileIdentity* identity,
                   int64_t* size) override;
  bool open_standard_input(FileHandle* file, FileIdentity* identity, int64_t* size) override;
  int64_t read(FileHandle file, uint8_t* data, size_t size) override;
  bool identify(const std::string& path, FileIdentity* identity) override;
  CreateResult create_new(const std::string& path, FileHandle* file) override;
  bool write(FileHandle file, const uint8_t* data, size_t size) override;
  bool close(FileHandle file) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool make_folder(const std::string& path) override;
  bool is_folder(const std::string& path) override;
  int64_t size_of(const std::string& path) override;
  bool list_folder(const std::string& path, std::vector<FolderEntry>* entries) override;
};
