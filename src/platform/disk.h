// The file system calls sngcut makes, a read side and a write side, behind interfaces that tests
// can replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sngcut {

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
// An open folder, whose names are looked up relative to it, so that a walk goes as deep as the
// tree does (whatever the length of the whole path) and each name is looked at where it was
// listed.
using FolderHandle = int64_t;
// In place of a folder: the name is a path from the current folder.
constexpr FolderHandle kNoFolder = -1;

// One name in a folder, and what it is without following a symbolic link.
struct FolderEntry {
  enum Kind { kFile, kFolder, kLink, kOther };  // kOther: a device, a pipe, a socket...
  std::string name;
  Kind kind;
  int error = 0;  // the system's code for why the name could not be looked at; kind is kOther
  FileIdentity identity = {};
  bool identity_known = false;  // where the listing tells it
  int64_t size = -1;            // a regular file's
};

// Whether a look at a name follows a symbolic link there to its target, or looks at the link.
enum class Links { kFollow, kLeave };

// What a look at a name found there, or why it found nothing.
struct PathLook {
  int error = 0;  // the system's code for why the name could not be looked at; 0 if it was
  FolderEntry::Kind kind = FolderEntry::kOther;  // kLink only for a look that leaves links
  bool device = false;                           // a block or character device (a kOther)
  FileIdentity identity = {};
  int64_t size = -1;  // a regular file's or a disk device's; -1 for what has none

  bool found() const { return error == 0; }
  bool is_folder() const { return found() && kind == FolderEntry::kFolder; }
  // Why the name is no folder: the look's reason, or the system's code for a name that is
  // something else (ENOTDIR, or ERROR_DIRECTORY on Windows); 0 for a folder.
  int folder_error() const;
};

// Bytes to write, one of several that go out together.
struct ByteSpan {
  const uint8_t* data;
  size_t size;
};

// Whether a call did what it was asked: the system's code for why not (errno, or GetLastError()
// on Windows; platform::error_text() says it in words), 0 where it did. Each call hands back
// its own, so that calls from several threads never read another's.
struct DiskStatus {
  int error = 0;

  bool ok() const { return error == 0; }
};

// A failed call's result of the type `Result`, for `error`.
template <class Result = DiskStatus>
Result disk_failure(int error) {
  Result result;
  result.error = error;
  return result;
}

// A file opened for reading, or why it wasn't.
struct OpenedFile : DiskStatus {
  FileHandle file = -1;
  FileIdentity identity = {};
  int64_t size = -1;  // a regular file's or a disk device's; -1 for what has none (a pipe)
  // What it is: kFile for a regular file, kFolder for a folder open_source_in() opened, kOther
  // for anything else (a pipe, a device); kLink, with an error, for a link not followed.
  FolderEntry::Kind kind = FolderEntry::kOther;
};

// A folder opened for listing, or why it wasn't.
struct OpenedFolder : DiskStatus {
  FolderHandle folder = kNoFolder;
  FileIdentity identity = {};
};

// The names in a folder, or why they could not be read.
struct FolderListing : DiskStatus {
  std::vector<FolderEntry> entries;
};

// A file made for writing, or why it wasn't.
struct NewFile : DiskStatus {
  FileHandle file = -1;
  bool taken = false;  // the name is taken: `error` is the system's code for it (EEXIST)
};

// A file for the run's own use, and the folder it is in as a message names it, made or not.
struct TemporaryFile : DiskStatus {
  FileHandle file = -1;
  std::string folder;
};

// What both sides of the disk share: the look at a name, and the closing of a handle either
// side opened. Every call may come from several threads at once (the audio workers write their
// files while the run reads and writes its own): what an implementation keeps between calls is
// under a lock of its own.
class DiskCalls {
 public:
  virtual ~DiskCalls() = default;

  // What `path` names, following a symbolic link there or not: one look, which opens nothing
  // but a disk device (for its size).
  virtual PathLook look(const std::string& path, Links links) = 0;
  virtual DiskStatus close(FileHandle file) = 0;
};

// The read side: sources opened and read, folders walked, names looked at.
class DiskReader : public virtual DiskCalls {
 public:
  // Opens an existing file for reading. Fails for a name that can't be opened or is a folder.
  virtual OpenedFile open_source(const std::string& path) = 0;
  // The same for standard input; closing the handle leaves standard input itself open.
  virtual OpenedFile open_standard_input() = 0;
  // Reads up to `size` bytes: the count read, 0 at the end of the file, or -1 with the system's
  // code in `*error`.
  virtual int64_t read(FileHandle file, uint8_t* data, size_t size, int* error) = 0;
  // Reads up to `size` bytes at `offset`, leaving the file's position alone: the count read,
  // 0 at the end of the file, or -1 with the system's code in `*error`. Several threads may
  // read one file so at once.
  virtual int64_t read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset,
                          int* error) = 0;
  // Whether `file` is a regular file, which read_at() can read in pieces at once.
  virtual bool is_regular_file(FileHandle file) = 0;
  // What `path` names, following symbolic links, as far as opening it for reading tells without
  // waiting for a pipe's writer: kFile for a regular file, kFolder, kOther for anything else (a
  // pipe, a device), which is not opened; the reason in `error` where it can't be opened.
  // Nothing is left open. For a file that another library opens by name.
  virtual PathLook look_for_reading(const std::string& path);

  // Opens the folder `name` in `parent` for listing, without following a symbolic link; with
  // kNoFolder, `name` is a path, followed.
  virtual OpenedFolder open_folder(FolderHandle parent, const std::string& name) = 0;
  // The names in `folder`, but "." and "..", in no particular order. A name that can't be
  // looked at is listed with the reason.
  virtual FolderListing list_folder(FolderHandle folder) = 0;
  // Opens the name `name` in `folder` for reading as a source, without following a symbolic
  // link and without waiting for a pipe's writer: the result's kind says what it is. Opened for
  // anything that could be; a kLink is never opened.
  virtual OpenedFile open_source_in(FolderHandle folder, const std::string& name) = 0;
  virtual void close_folder(FolderHandle folder) = 0;

  // Opens the file that `names` lead to, folder by folder, from the folder `root`, as
  // open_source_in() does; fails where a folder on the way or the file can't be opened. With
  // no names, the file is `root` itself, opened as open_source() does.
  OpenedFile open_below(const std::string& root, const std::vector<std::string>& names);
};

// The write side: song files and their folders made, written, named and removed, and
// temporary files.
class DiskWriter : public virtual DiskCalls {
 public:
  // True when `path` named nothing as its folder was first used in this run, so that a look
  // at it can be left out; false where the disk can't tell. The name may have been taken
  // since, which making it finds.
  virtual bool was_absent(const std::string& path);
  // Creates `path` for writing; `taken` where something of that name is already there.
  virtual NewFile create_new(const std::string& path) = 0;
  // Creates a file with no name in the folder that `path` names a file of, to be given that
  // name by link_unnamed() once it is whole. Unlinked, it vanishes with its handle or the
  // process, even one killed by SIGKILL. Fails where the file system or the system has no such
  // files; a temporary name must do there.
  virtual NewFile create_unnamed(const std::string& path) = 0;
  // Gives the unnamed `file` the name `path`, whole; `taken` where that name is. The result's
  // file is `file`.
  virtual NewFile link_unnamed(FileHandle file, const std::string& path) = 0;
  // Creates a file for the run's own use, written and then read back with read_at(), in the
  // system's folder for them ($TMPDIR, else /tmp; on Windows the user's temporary folder),
  // which the result names as a message would, made or not. It has no name where the system
  // allows, and goes with its handle or the process.
  virtual TemporaryFile create_temporary() = 0;
  // Writes all `size` bytes, or fails.
  virtual DiskStatus write(FileHandle file, const uint8_t* data, size_t size) = 0;
  // Writes the pieces in order, all of them or fail: in one call where the system can.
  virtual DiskStatus write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) = 0;
  // Writes all `size` bytes at `offset`, over what is there, leaving the file's position alone:
  // for the formats whose header is filled in once the rest is written. Fails where the disk
  // can't.
  virtual DiskStatus write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset);
  // Puts `from` in the place of `to`, replacing whatever entry `to` was.
  virtual DiskStatus rename(const std::string& from, const std::string& to) = 0;
  virtual DiskStatus remove(const std::string& path) = 0;
  // Makes the one folder `path`; fails if it can't, also where something of that name is there.
  virtual DiskStatus make_folder(const std::string& path) = 0;
  // Why no file can be made in the existing folder `path`, as far as the disk can tell before
  // making one: the system's code, or 0 where files can be made.
  virtual int write_refusal(const std::string& path) = 0;

  // Makes the folder `path` and its missing parents; ok if it exists when done.
  DiskStatus create_folders(const std::string& path);
  // Whether `error`, a code a call gave, says the disk is full.
  static bool is_out_of_space(int error);
};

// The whole disk, both sides: what a run that reads sources and writes their songs is given.
class Disk : public virtual DiskReader, public virtual DiskWriter {};

// The operating system's file system (platform/real_disk_posix.h, real_disk_windows.h).
std::unique_ptr<Disk> make_real_disk();

}  // namespace sngcut
