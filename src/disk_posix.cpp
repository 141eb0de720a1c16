// The real file system on POSIX systems.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk.h"

namespace {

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

}  // namespace

bool RealDisk::open_source(const std::string& path, FileHandle* file, FileIdentity* identity,
                           int64_t* size) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct stat status;
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return failed(error);
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  *file = fd;
  *identity = identity_of(status);
  *size = size_from(fd, status);
  return true;
}

bool RealDisk::open_standard_input(FileHandle* file, FileIdentity* identity, int64_t* size) {
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return failed(errno);
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  *file = fd;
  *identity = identity_of(status);
  *size = size_from(fd, status);
  return true;
}

int64_t RealDisk::read(FileHandle file, uint8_t* data, size_t size) {
  for (;;) {
    ssize_t count = ::read(static_cast<int>(file), data, size);
    if (count >= 0) return count;
    if (errno != EINTR) {
      failed(errno);
      return -1;
    }
  }
}

bool RealDisk::identify(const std::string& path, FileIdentity* identity) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return failed(errno);
  *identity = identity_of(status);
  return true;
}

CreateResult RealDisk::create_new(const std::string& path, FileHandle* file) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failed(errno);
    return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
  }
  *file = fd;
  return CreateResult::kCreated;
}

bool RealDisk::write(FileHandle file, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t count = ::write(static_cast<int>(file), data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

bool RealDisk::close(FileHandle file) {
  return ::close(static_cast<int>(file)) == 0 || failed(errno);
}

bool RealDisk::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 || failed(errno);
}

bool RealDisk::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || failed(errno);
}

bool RealDisk::make_folder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || failed(errno);
}

bool RealDisk::is_folder(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return failed(errno);
  return S_ISDIR(status.st_mode) || failed(ENOTDIR);
}

int64_t RealDisk::size_of(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return -1;
  if (S_ISREG(status.st_mode)) return static_cast<int64_t>(status.st_size);
  if (!S_ISBLK(status.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int64_t size = size_from(fd, status);
  ::close(fd);
  return size;
}

bool RealDisk::list_folder(const std::string& path, std::vector<FolderEntry>* entries) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return failed(errno);
  entries->clear();
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // lstat, not the entry's type, which some file systems leave unknown; a link is not followed.
    struct stat status;
    const std::string entry_path = path + (path.back() == '/' ? "" : "/") + name;
    FolderEntry::Kind kind = FolderEntry::kOther;
    if (::lstat(entry_path.c_str(), &status) == 0) {
      kind = S_ISREG(status.st_mode)   ? FolderEntry::kFile
             : S_ISDIR(status.st_mode) ? FolderEntry::kFolder
                                       : FolderEntry::kOther;
    }
    entries->push_back({name, kind});
  }
  const int error = errno;
  ::closedir(folder);
  return error == 0 || failed(error);
}
