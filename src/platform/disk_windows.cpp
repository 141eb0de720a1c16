// The real file system on Windows, through the wide-character Win32 calls.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/real_disk_windows.h"
#include "platform/utf8_windows.h"

namespace sngcut {

namespace {

// The largest count one ReadFile or WriteFile call is given; the calls take a 32-bit count.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

HANDLE handle_of(FileHandle file) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

FileHandle file_of(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<intptr_t>(handle));
}

// What no real file's identity equals: a volume serial number has only 32 bits.
constexpr FileIdentity kNoIdentity{UINT64_MAX, UINT64_MAX};

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

bool folder_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The identity, size and kind of an open source; false for a folder. Pipes and devices have no
// file information; they get an identity no song file matches, and no size.
bool describe(HANDLE handle, OpenedFile* opened) {
  opened->identity = kNoIdentity;
  opened->size = -1;
  opened->kind = FolderEntry::kOther;
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    opened->identity = identity_of(info);
    opened->kind = FolderEntry::kFile;
  }
  LARGE_INTEGER file_size;
  if (GetFileSizeEx(handle, &file_size)) opened->size = file_size.QuadPart;
  return true;
}

}  // namespace

std::unique_ptr<Disk> make_real_disk() {
  return std::make_unique<RealDisk>();
}

bool DiskWriter::is_out_of_space(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Song files are named by path on Windows: no folder handle is kept.
RealDisk::~RealDisk() = default;

// The failure of a call that just failed, by GetLastError().
template <class Result = DiskStatus>
Result last_failure() {
  return disk_failure<Result>(static_cast<int>(GetLastError()));
}

OpenedFile RealDisk::open_source(const std::string& path) {
  const HANDLE handle = CreateFileW(
      wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_failure<OpenedFile>();
  OpenedFile opened;
  if (!describe(handle, &opened)) {
    CloseHandle(handle);
    return disk_failure<OpenedFile>(ERROR_DIRECTORY);
  }
  opened.file = file_of(handle);
  return opened;
}

OpenedFile RealDisk::open_standard_input() {
  // A handle of its own, so that closing it leaves standard input open.
  HANDLE handle = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, GetStdHandle(STD_INPUT_HANDLE), process, &handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return last_failure<OpenedFile>();
  }
  OpenedFile opened;
  describe(handle, &opened);
  opened.file = file_of(handle);
  return opened;
}

int64_t RealDisk::read(FileHandle file, uint8_t* data, size_t size, int* error) {
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, kMaxTransfer));
  DWORD count = 0;
  if (ReadFile(handle_of(file), data, wanted, &count, nullptr)) return count;
  // A pipe whose writer has closed its end is at its end, not broken.
  const DWORD failure = GetLastError();
  if (failure == ERROR_BROKEN_PIPE) return 0;
  *error = static_cast<int>(failure);
  return -1;
}

int64_t RealDisk::read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) {
  // On a handle opened for synchronous reads, the offset given reads there and nowhere else.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, kMaxTransfer));
  DWORD count = 0;
  if (ReadFile(handle_of(file), data, wanted, &count, &at)) return count;
  const DWORD failure = GetLastError();
  if (failure == ERROR_HANDLE_EOF) return 0;
  *error = static_cast<int>(failure);
  return -1;
}

bool RealDisk::is_regular_file(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(handle_of(file)) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle_of(file), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int RealDisk::identity_at(const std::string& path, bool follow_links, FileIdentity* identity) {
  // No access asked for, and every sharing allowed, so that a file open elsewhere (the source
  // itself) is identified too; backup semantics open folders as well, and a reparse point is
  // opened itself where its target is not wanted.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known) return static_cast<int>(error);
  *identity = identity_of(info);
  return 0;
}

NewFile RealDisk::create_new(const std::string& path) {
  const std::wstring name = wide(path);
  // Delete sharing, so that the console handler can remove the file while it is open.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    NewFile failed = last_failure<NewFile>();
    failed.taken = failed.error == ERROR_FILE_EXISTS || failed.error == ERROR_ALREADY_EXISTS;
    return failed;
  }
  NewFile made;
  made.file = file_of(handle);
  return made;
}

// Windows has no files without a name that a name can be given later: song files are written
// under a temporary name there.
NewFile RealDisk::create_unnamed(const std::string&) {
  return disk_failure<NewFile>(ERROR_NOT_SUPPORTED);
}

NewFile RealDisk::link_unnamed(FileHandle, const std::string&) {
  return disk_failure<NewFile>(ERROR_NOT_SUPPORTED);
}

TemporaryFile RealDisk::create_temporary() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return last_failure<TemporaryFile>();
  TemporaryFile temporary;
  temporary.folder = utf8(path);
  // A name of its own in that folder, made there by GetTempFileName, then opened to go when
  // its handle closes.
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(path, L"sng", 0, name) == 0) {
    temporary.error = static_cast<int>(GetLastError());
    return temporary;
  }
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    temporary.error = static_cast<int>(GetLastError());
    DeleteFileW(name);
    return temporary;
  }
  temporary.file = file_of(handle);
  return temporary;
}

DiskStatus RealDisk::write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const DiskStatus written = write(file, pieces[i].data, pieces[i].size);
    if (!written.ok()) return written;
  }
  return {};
}

DiskStatus RealDisk::write(FileHandle file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, kMaxTransfer));
    DWORD count = 0;
    // A write that takes nothing would loop for ever; it is a failure.
    if (!WriteFile(handle_of(file), data, wanted, &count, nullptr)) return last_failure();
    if (count == 0) return disk_failure(ERROR_WRITE_FAULT);
    data += count;
    size -= count;
  }
  return {};
}

DiskStatus RealDisk::write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) {
  // A positioned write moves a synchronous handle's pointer: it is put back after.
  const HANDLE handle = handle_of(file);
  LARGE_INTEGER none{}, position{};
  if (!SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return last_failure();
  LARGE_INTEGER target{};
  target.QuadPart = offset;
  DiskStatus written = SetFilePointerEx(handle, target, nullptr, FILE_BEGIN)
                           ? write(file, data, size)
                           : last_failure();
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) return last_failure();
  return written;
}

DiskStatus RealDisk::close(FileHandle file) {
  if (!CloseHandle(handle_of(file))) return last_failure();
  return {};
}

DiskStatus RealDisk::rename(const std::string& from, const std::string& to) {
  const std::wstring destination = wide(to);
  // A folder in the way is never replaced, as rename() on POSIX refuses a file over a folder.
  if (folder_exists(destination)) return disk_failure(ERROR_ALREADY_EXISTS);
  if (!MoveFileExW(wide(from).c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return last_failure();
  }
  return {};
}

DiskStatus RealDisk::remove(const std::string& path) {
  if (!DeleteFileW(wide(path).c_str())) return last_failure();
  return {};
}

DiskStatus RealDisk::make_folder(const std::string& path) {
  if (!CreateDirectoryW(wide(path).c_str(), nullptr)) return last_failure();
  return {};
}

int PathLook::folder_error() const {
  return !found() ? error : kind == FolderEntry::kFolder ? 0 : ERROR_DIRECTORY;
}

// Devices are named in the \\.\ space: \\.\PhysicalDrive0, \\.\C:. Their size is not
// told.
PathLook RealDisk::look(const std::string& path, Links links) {
  PathLook found;
  // Told by its name, whether or not the device itself can be looked at.
  found.device = path.size() > 4 && (path[0] == '\\' || path[0] == '/') &&
                 (path[1] == '\\' || path[1] == '/') && path[2] == '.' &&
                 (path[3] == '\\' || path[3] == '/');
  if ((found.error = identity_at(path, links == Links::kFollow, &found.identity)) != 0) {
    return found;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (found.device || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return found;  // a kOther
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    found.kind = FolderEntry::kFolder;
  } else if (links == Links::kLeave && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    found.kind = FolderEntry::kLink;
  } else {
    found.kind = FolderEntry::kFile;
    found.size = static_cast<int64_t>(uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
  }
  return found;
}

// Windows tells whether a folder takes new files only by making one: that is left to the run.
int RealDisk::write_refusal(const std::string&) {
  return 0;
}

std::string RealDisk::walked_path(FolderHandle folder, const std::string& name) {
  const std::lock_guard<std::mutex> hold(walked_lock_);
  const std::string& base = walked_folders_.at(static_cast<size_t>(folder));
  return base + (base.back() == '/' || base.back() == '\\' ? "" : "\\") + name;
}

// Folders are walked by their paths on Windows: a handle is the index of the path it stands for.
OpenedFolder RealDisk::open_folder(FolderHandle parent, const std::string& name) {
  const std::string path = parent == kNoFolder ? name : walked_path(parent, name);
  if (!folder_exists(wide(path))) return disk_failure<OpenedFolder>(ERROR_DIRECTORY);
  OpenedFolder opened;
  if ((opened.error = identity_at(path, true, &opened.identity)) != 0) return opened;
  const std::lock_guard<std::mutex> hold(walked_lock_);
  opened.folder = static_cast<FolderHandle>(walked_folders_.size());
  walked_folders_.push_back(path);
  return opened;
}

void RealDisk::close_folder(FolderHandle folder) {
  // A closed folder's path is forgotten; the table shrinks as the last ones close.
  const std::lock_guard<std::mutex> hold(walked_lock_);
  if (folder < 0 || static_cast<size_t>(folder) >= walked_folders_.size()) return;
  walked_folders_[static_cast<size_t>(folder)].clear();
  while (!walked_folders_.empty() && walked_folders_.back().empty()) walked_folders_.pop_back();
}

FolderListing RealDisk::list_folder(FolderHandle handle) {
  WIN32_FIND_DATAW found;
  const std::string pattern = walked_path(handle, "*");
  const HANDLE search = FindFirstFileW(wide(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return last_failure<FolderListing>();
  FolderListing listed;
  do {
    const std::string name = utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    // A reparse point (a symbolic link, a junction) is not followed.
    const DWORD attributes = found.dwFileAttributes;
    FolderEntry entry{name, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FolderEntry::kLink
                            : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FolderEntry::kFolder
                                                                             : FolderEntry::kFile};
    if (entry.kind == FolderEntry::kFile) {
      entry.size = static_cast<int64_t>(uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow);
    }
    listed.entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return disk_failure<FolderListing>(static_cast<int>(error));
  return listed;
}

OpenedFile RealDisk::open_source_in(FolderHandle folder, const std::string& name) {
  const std::string path = walked_path(folder, name);
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    OpenedFile link = disk_failure<OpenedFile>(ERROR_CANT_ACCESS_FILE);
    link.kind = FolderEntry::kLink;
    return link;
  }
  return open_source(path);
}

}  // namespace sngcut
