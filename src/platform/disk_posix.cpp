// The real file system on POSIX systems; on Linux, song files made with no name and linked
// once whole. A path past PATH_MAX is reached a piece at a time (long_path), so that the song
// files of a tree at any depth go into folders as deep.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/again_on_signal_posix.h"
#include "platform/long_path_posix.h"
#include "platform/real_disk_posix.h"

namespace sngcut {

namespace {

// The pieces one writev() call is given at most.
constexpr size_t kMaxPiecesPerCall = 16;

// A folder handle that only names the folder, for the calls relative to it.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The folder part of `path` ("." for none) and the name after it.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts split(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// openat(), again while a signal cuts it short.
int open_at(int folder, const char* name, int flags, mode_t mode = 0) {
  return again_on_signal([&] { return ::openat(folder, name, flags, mode); });
}

// A folder with more names than this is not listed: a name's look-up costs less than keeping
// them all.
constexpr size_t kMaxListedNames = 100000;

// The names in the folder `folder`; false if it can't be read or holds too many.
bool list_names(int folder, std::unordered_set<std::string>* names) {
  names->clear();
  const int fd = open_at(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return false;
  }
  bool whole = true;
  errno = 0;
  while (const struct dirent* entry = ::readdir(listing)) {
    if (names->size() == kMaxListedNames) {
      whole = false;
      break;
    }
    names->insert(entry->d_name);
  }
  whole = whole && errno == 0;
  ::closedir(listing);
  if (!whole) names->clear();
  return whole;
}

FileIdentity identity_of(const struct stat& status) {
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// The size of what `fd` reads: a regular file's, or a disk device's (a disk image on
// /dev/loop0), found at its end; -1 for a pipe or a terminal.
int64_t size_from(int fd, const struct stat& status) {
  if (S_ISREG(status.st_mode)) return static_cast<int64_t>(status.st_size);
  if (!S_ISBLK(status.st_mode)) return -1;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(end);
}

// What a status says the name is: kLink only where the look did not follow a symbolic link.
FolderEntry::Kind kind_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FolderEntry::kFile;
  if (S_ISDIR(status.st_mode)) return FolderEntry::kFolder;
  if (S_ISLNK(status.st_mode)) return FolderEntry::kLink;
  return FolderEntry::kOther;
}

// All that a status tells of a name, but a disk device's size, which only an open handle tells.
PathLook look_of(const struct stat& status) {
  PathLook found;
  found.kind = kind_of(status);
  found.device = S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode);
  found.identity = identity_of(status);
  if (S_ISREG(status.st_mode)) found.size = static_cast<int64_t>(status.st_size);
  return found;
}

// The file `fd`, just opened, with what its status says: or why it can't be told, `fd` closed.
OpenedFile opened_file(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return disk_failure<OpenedFile>(error);
  }
  OpenedFile opened;
  opened.file = fd;
  opened.identity = identity_of(status);
  opened.size = size_from(fd, status);
  opened.kind = kind_of(status);
  return opened;
}

// Writes all `size` bytes of `data` through `write_some(data, size, done)`, a write() or
// pwrite() of what is left after `done` bytes: again after a signal and after a short write.
template <class WriteSome>
DiskStatus write_all(const uint8_t* data, size_t size, WriteSome write_some) {
  for (size_t done = 0; done < size;) {
    const ssize_t count =
        again_on_signal([&] { return write_some(data + done, size - done, done); });
    if (count < 0) return disk_failure(errno);
    done += static_cast<size_t>(count);
  }
  return {};
}

// A failure to make a file: `taken` where the name is.
NewFile not_made(int error) {
  NewFile failed = disk_failure<NewFile>(error);
  failed.taken = error == EEXIST;
  return failed;
}

// The file `fd`, just made.
NewFile made(int fd) {
  NewFile file;
  file.file = fd;
  return file;
}

// The status of what `path` names, following symbolic links: stat(), at any length.
bool stat_path(const std::string& path, struct stat* status) {
  const long_path::PathAt at(path);
  return at.reached() && ::fstatat(at.folder(), at.name(), status, 0) == 0;
}

}  // namespace

std::unique_ptr<Disk> make_real_disk() {
  return std::make_unique<RealDisk>();
}

int PathLook::folder_error() const {
  return !found() ? error : kind == FolderEntry::kFolder ? 0 : ENOTDIR;
}

bool DiskWriter::is_out_of_space(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;  // the user's quota
#endif
  return error == ENOSPC;
}

RealDisk::~RealDisk() {
  if (folder_ >= 0) ::close(static_cast<int>(folder_));
}

int64_t RealDisk::folder_of(const std::string& path, std::string* name) {
  PathParts parts = split(path);
  if (parts.name.empty()) {  // no file's name
    *name = path;
    return AT_FDCWD;
  }
  *name = std::move(parts.name);
  if (folder_ >= 0 && parts.folder == folder_path_) return folder_;
  const int fd = long_path::open_folder(parts.folder, kFolderFlags);
  if (fd < 0) {  // the calls on the whole path then fail, and say why
    *name = path;
    return AT_FDCWD;
  }
  if (folder_ >= 0) ::close(static_cast<int>(folder_));
  folder_ = fd;
  folder_path_ = std::move(parts.folder);
  folder_has_unnamed_files_ = true;
  folder_listed_ = list_names(fd, &folder_names_);
  return folder_;
}

OpenedFile RealDisk::open_source(const std::string& path) {
  const long_path::PathAt at(path);
  if (!at.reached()) return disk_failure<OpenedFile>(errno);
  const int fd = open_at(at.folder(), at.name(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return disk_failure<OpenedFile>(errno);
  const OpenedFile opened = opened_file(fd);
  if (opened.ok() && opened.kind == FolderEntry::kFolder) {
    ::close(fd);
    return disk_failure<OpenedFile>(EISDIR);
  }
#ifdef POSIX_FADV_SEQUENTIAL
  if (opened.ok()) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return opened;
}

OpenedFile RealDisk::open_standard_input() {
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return disk_failure<OpenedFile>(errno);
  return opened_file(fd);
}

int64_t RealDisk::read(FileHandle file, uint8_t* data, size_t size, int* error) {
  const ssize_t count = again_on_signal([&] { return ::read(static_cast<int>(file), data, size); });
  if (count < 0) *error = errno;
  return count;
}

int64_t RealDisk::read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) {
  const ssize_t count = again_on_signal(
      [&] { return ::pread(static_cast<int>(file), data, size, static_cast<off_t>(offset)); });
  if (count < 0) *error = errno;
  return count;
}

bool RealDisk::is_regular_file(FileHandle file) {
  struct stat status;
  return ::fstat(static_cast<int>(file), &status) == 0 && S_ISREG(status.st_mode);
}

PathLook RealDisk::look(const std::string& path, Links links) {
  // By the path itself, never through the song files' folder: a look at a source or at an
  // archive beside thousands of files must not open and list the folder it is in in its place,
  // and a look needs nothing a write changes.
  struct stat status;
  const long_path::PathAt at(path);
  if (!at.reached() || ::fstatat(at.folder(), at.name(), &status,
                                 links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return disk_failure<PathLook>(errno);
  }
  PathLook found = look_of(status);
  if (S_ISBLK(status.st_mode)) {  // its size is at its end, which only an open handle tells
    const int fd = open_at(at.folder(), at.name(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      found.size = size_from(fd, status);
      ::close(fd);
    }
  }
  return found;
}

bool RealDisk::was_absent(const std::string& path) {
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string name;
  return folder_of(path, &name) != AT_FDCWD && folder_listed_ && folder_names_.count(name) == 0;
}

NewFile RealDisk::create_new(const std::string& path) {
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string name;
  const int folder = static_cast<int>(folder_of(path, &name));
  const int fd = open_at(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd < 0 ? not_made(errno) : made(fd);
}

NewFile RealDisk::create_unnamed(const std::string& path) {
#ifdef O_TMPFILE
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string name;
  const int folder = static_cast<int>(folder_of(path, &name));
  if (folder == AT_FDCWD || !folder_has_unnamed_files_) return not_made(EOPNOTSUPP);
  const int fd = open_at(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A file system without them, or a kernel from before them (which opens the folder, and
    // then refuses to write to it): not worth asking again in this folder.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      folder_has_unnamed_files_ = false;
    }
    return not_made(errno);
  }
  return made(fd);
#else
  (void)path;
  return not_made(ENOTSUP);
#endif
}

NewFile RealDisk::link_unnamed(FileHandle file, const std::string& path) {
#ifdef AT_EMPTY_PATH
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string name;
  const int folder = static_cast<int>(folder_of(path, &name));
  const int fd = static_cast<int>(file);
  if (!link_through_proc_) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return made(fd);
    // Without CAP_DAC_READ_SEARCH the handle itself can't be linked; its /proc name can.
    if (errno != ENOENT && errno != EPERM) return not_made(errno);
  }
  char proc_name[32];
  std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_name, folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return not_made(errno);
  }
  link_through_proc_ = true;
  return made(fd);
#else
  (void)file;
  (void)path;
  return not_made(ENOTSUP);
#endif
}

TemporaryFile RealDisk::create_temporary() {
  const char* given = std::getenv("TMPDIR");
  const bool from_environment = given != nullptr && given[0] != '\0';
  const std::string path = from_environment ? given : "/tmp";
  TemporaryFile temporary;
  temporary.folder = from_environment ? "TMPDIR (" + path + ")" : path;
#ifdef O_TMPFILE
  temporary.file = open_at(AT_FDCWD, path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (temporary.file >= 0) return temporary;
  // Where the file system has no files without a name, one with a name, removed at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    temporary.error = errno;
    return temporary;
  }
#endif
  std::string name = path + (path.back() == '/' ? "" : "/") + "sngcut-XXXXXX";
  const int fd = ::mkstemp(&name[0]);
  if (fd < 0) {
    temporary.error = errno;
    return temporary;
  }
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  temporary.file = fd;
  return temporary;
}

DiskStatus RealDisk::write(FileHandle file, const uint8_t* data, size_t size) {
  return write_all(data, size, [&](const uint8_t* rest, size_t left, size_t) {
    return ::write(static_cast<int>(file), rest, left);
  });
}

DiskStatus RealDisk::write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) {
  return write_all(data, size, [&](const uint8_t* rest, size_t left, size_t done) {
    return ::pwrite(static_cast<int>(file), rest, left, static_cast<off_t>(offset + done));
  });
}

DiskStatus RealDisk::write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) {
  struct iovec vectors[kMaxPiecesPerCall];
  size_t done = 0;  // pieces written whole
  size_t into = 0;  // bytes of pieces[done] written
  while (done < count) {
    size_t used = 0;
    for (size_t i = done; i < count && used < kMaxPiecesPerCall; ++i, ++used) {
      const size_t skip = i == done ? into : 0;
      vectors[used].iov_base = const_cast<uint8_t*>(pieces[i].data + skip);
      vectors[used].iov_len = pieces[i].size - skip;
    }
    const ssize_t written = again_on_signal(
        [&] { return ::writev(static_cast<int>(file), vectors, static_cast<int>(used)); });
    if (written < 0) return disk_failure(errno);
    // Past the pieces written whole, to the one the write ended in.
    for (size_t left = static_cast<size_t>(written); done < count;) {
      const size_t rest = pieces[done].size - into;
      if (left < rest) {
        into += left;
        break;
      }
      left -= rest;
      ++done;
      into = 0;
    }
  }
  return {};
}

DiskStatus RealDisk::close(FileHandle file) {
  if (::close(static_cast<int>(file)) != 0) return disk_failure(errno);
  return {};
}

DiskStatus RealDisk::rename(const std::string& from, const std::string& to) {
  if (split(from).folder != split(to).folder) {
    const long_path::PathAt from_at(from);
    const long_path::PathAt to_at(to);
    if (from_at.reached() && to_at.reached() &&
        ::renameat(from_at.folder(), from_at.name(), to_at.folder(), to_at.name()) == 0) {
      return {};
    }
    return disk_failure(errno);
  }
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string to_name;
  const int folder = static_cast<int>(folder_of(to, &to_name));
  const std::string from_name = folder == AT_FDCWD ? from : split(from).name;
  if (::renameat(folder, from_name.c_str(), folder, to_name.c_str()) != 0) {
    return disk_failure(errno);
  }
  return {};
}

DiskStatus RealDisk::remove(const std::string& path) {
  const std::lock_guard<std::mutex> hold(folder_lock_);
  std::string name;
  const int folder = static_cast<int>(folder_of(path, &name));
  if (::unlinkat(folder, name.c_str(), 0) != 0) return disk_failure(errno);
  return {};
}

DiskStatus RealDisk::make_folder(const std::string& path) {
  // In the handle of the folder above where the path is too long to be given whole.
  const long_path::PathAt at(path);
  if (!at.reached() || ::mkdirat(at.folder(), at.name(), 0777) != 0) return disk_failure(errno);
  return {};
}

PathLook RealDisk::look_for_reading(const std::string& path) {
  struct stat status;
  if (!stat_path(path, &status)) return disk_failure<PathLook>(errno);
  // Anything but a regular file is told by its status, not opened: opening a device can do
  // something (a tape rewinds), and a pipe's reader waits for a writer.
  if (S_ISREG(status.st_mode)) {
    const long_path::PathAt at(path);
    // Not blocking, for a pipe put in its place since.
    const int fd =
        !at.reached() ? -1 : open_at(at.folder(), at.name(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return disk_failure<PathLook>(errno);
    const int failed = ::fstat(fd, &status) == 0 ? 0 : errno;
    ::close(fd);
    if (failed != 0) return disk_failure<PathLook>(failed);
  }
  return look_of(status);
}

int RealDisk::write_refusal(const std::string& path) {
  const long_path::PathAt at(path);
  return at.reached() && ::faccessat(at.folder(), at.name(), W_OK | X_OK, 0) == 0 ? 0 : errno;
}

OpenedFolder RealDisk::open_folder(FolderHandle parent, const std::string& name) {
  const int fd = parent == kNoFolder
                     ? long_path::open_folder(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : open_at(static_cast<int>(parent), name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return disk_failure<OpenedFolder>(errno);
  const OpenedFile opened = opened_file(fd);
  if (!opened.ok()) return disk_failure<OpenedFolder>(opened.error);
  OpenedFolder folder;
  folder.folder = fd;
  folder.identity = opened.identity;
  return folder;
}

FolderListing RealDisk::list_folder(FolderHandle folder) {
  const int fd = static_cast<int>(folder);
  // A handle of the listing's own: closing the listing closes it, and leaves `folder` open. A
  // copy of the handle, not the folder opened again, which would need the right to search it.
  const int listing_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return disk_failure<FolderListing>(errno);
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return disk_failure<FolderListing>(error);
  }
  ::rewinddir(listing);
  FolderListing listed;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    FolderEntry found{entry->d_name, FolderEntry::kOther};
    if (found.name == "." || found.name == "..") continue;
    // A look of its own, not the entry's type, which some file systems leave unknown.
    struct stat status;
    if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      found.error = errno;
    } else {
      const PathLook look = look_of(status);
      found.kind = look.kind;
      found.identity = look.identity;
      found.identity_known = true;
      found.size = look.size;
    }
    listed.entries.push_back(std::move(found));
  }
  listed.error = errno;
  ::closedir(listing);
  if (!listed.ok()) listed.entries.clear();
  return listed;
}

OpenedFile RealDisk::open_source_in(FolderHandle folder, const std::string& name) {
  // Not blocking: a pipe put in the file's place would wait for a writer for ever.
  const int fd = open_at(static_cast<int>(folder), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    OpenedFile failed = disk_failure<OpenedFile>(errno);
    // O_NOFOLLOW's refusal of a link: ELOOP, or EMLINK on FreeBSD.
    struct stat status;
    if ((failed.error == ELOOP || failed.error == EMLINK) &&
        ::fstatat(static_cast<int>(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
      failed.kind = FolderEntry::kLink;
      failed.error = ELOOP;
    }
    return failed;
  }
  const OpenedFile opened = opened_file(fd);
  if (opened.ok() && opened.kind == FolderEntry::kFile) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // reads as any file's
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  }
  return opened;
}

void RealDisk::close_folder(FolderHandle folder) {
  ::close(static_cast<int>(folder));
}

}  // namespace sngcut
