// The in-memory file system.
#include "fake_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace sngcut {

namespace {

// A call the tool must never make: a fault of the code under test, whatever the test.
[[noreturn]] void misuse(const char* what) {
  std::fprintf(stderr, "FakeDisk: %s\n", what);
  std::abort();
}

// Names sharing contents are one file.
FileIdentity identity_of(const FakeDisk::Contents& contents) {
  return FileIdentity{1, reinterpret_cast<uintptr_t>(contents.get())};
}

// A name that is taken: made again, it fails as on a real disk.
NewFile name_taken() {
  NewFile taken = disk_failure<NewFile>(EEXIST);
  taken.taken = true;
  return taken;
}

}  // namespace

void FakeDisk::add_file(const std::string& name, std::vector<uint8_t> contents) {
  files[name] = std::make_shared<std::vector<uint8_t>>(std::move(contents));
}

void FakeDisk::rewrite(const std::string& name,
                       const std::function<void(std::vector<uint8_t>&)>& change) {
  const std::lock_guard<std::mutex> hold(lock_);
  change(*files.at(name));
}

void FakeDisk::wait_until_read(int64_t end) {
  std::unique_lock<std::mutex> hold(lock_);
  const size_t until = static_cast<size_t>(end);
  more_read_.wait(hold, [&] {
    return read_.size() >= until &&
           std::all_of(read_.begin(), read_.begin() + static_cast<std::ptrdiff_t>(until),
                       [](bool read) { return read; });
  });
}

void FakeDisk::add_link(const std::string& name, const std::string& existing) {
  files[name] = files.at(existing);
}

std::vector<uint8_t> FakeDisk::contents(const std::string& name) const {
  auto found = files.find(name);
  return found == files.end() ? std::vector<uint8_t>{} : *found->second;
}

FakeDisk::OpenFile& FakeDisk::opened(FileHandle file) {
  auto found = open_.find(file);
  if (found == open_.end()) misuse("use of a file that is not open");
  return found->second;
}

bool FakeDisk::has_folder(const std::string& path) const {
  return std::count(folders.begin(), folders.end(), path) != 0;
}

std::string FakeDisk::resolved(const std::string& path) const {
  const auto link = symlinks.find(path);
  if (link != symlinks.end()) return link->second;
  // "./NAME" and "d/../NAME" are NAME when opened or looked up, as on a real disk.
  return path.empty() ? path : std::filesystem::path(path).lexically_normal().generic_string();
}

bool FakeDisk::taken(const std::string& path) const {
  return files.count(path) != 0 || has_folder(path) || symlinks.count(path) != 0;
}

OpenedFile FakeDisk::hand_out(OpenFile open) {
  OpenedFile opened;
  opened.file = next_handle_++;
  opened.identity = identity_of(open.contents);
  opened.size = open.regular ? static_cast<int64_t>(open.contents->size()) : -1;
  opened.kind = open.regular && !open.device ? FolderEntry::kFile : FolderEntry::kOther;
  open_[opened.file] = std::move(open);
  return opened;
}

OpenedFile FakeDisk::open_source(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kOpenSource)) return disk_failure<OpenedFile>(EIO);
  if (has_folder(path)) return disk_failure<OpenedFile>(EISDIR);
  auto found = files.find(resolved(path));
  if (found == files.end()) return disk_failure<OpenedFile>(ENOENT);
  OpenFile open{found->second, 0, false, sizes_known};
  open.device = std::count(devices.begin(), devices.end(), path) != 0;
  return hand_out(std::move(open));
}

OpenedFile FakeDisk::open_standard_input() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kOpenSource)) return disk_failure<OpenedFile>(EIO);
  return hand_out(OpenFile{standard_input, 0, false});  // a pipe
}

int64_t FakeDisk::read_from(const OpenFile& open, size_t position, uint8_t* data, size_t size,
                            int* error) {
  if (fails(kRead)) {
    *error = EIO;
    return -1;
  }
  const std::vector<uint8_t>& bytes = *open.contents;
  const size_t count = std::min({size, max_read, bytes.size() - std::min(position, bytes.size())});
  if (unreadable_at >= 0 && static_cast<size_t>(unreadable_at) >= position &&
      static_cast<size_t>(unreadable_at) - position < count) {
    *error = EIO;
    return -1;
  }
  if (count > 0) {
    std::memcpy(data, bytes.data() + position, count);
    read_.resize(std::max(read_.size(), position + count));
    std::fill(read_.begin() + static_cast<std::ptrdiff_t>(position),
              read_.begin() + static_cast<std::ptrdiff_t>(position + count), true);
    more_read_.notify_all();
  }
  return static_cast<int64_t>(count);
}

int64_t FakeDisk::read(FileHandle file, uint8_t* data, size_t size, int* error) {
  const std::lock_guard<std::mutex> hold(lock_);
  OpenFile& open = opened(file);
  const int64_t count = read_from(open, open.position, data, size, error);
  if (count < 0) return -1;
  open.position += static_cast<size_t>(count);
  return count;
}

int64_t FakeDisk::read_at(FileHandle file, uint8_t* data, size_t size, int64_t offset, int* error) {
  const std::lock_guard<std::mutex> hold(lock_);
  const OpenFile& open = opened(file);
  if (!open.regular) misuse("a read at an offset of what has none");
  return read_from(open, static_cast<size_t>(offset), data, size, error);
}

bool FakeDisk::is_regular_file(FileHandle file) {
  const std::lock_guard<std::mutex> hold(lock_);
  return opened(file).regular && !opened(file).device;
}

PathLook FakeDisk::look(const std::string& name, Links links) {
  const std::lock_guard<std::mutex> hold(lock_);
  PathLook found;
  if (fails(kLook)) {
    found.error = EIO;
    return found;
  }
  if (links == Links::kLeave && symlinks.count(name) != 0) {  // a link's own identity
    found.kind = FolderEntry::kLink;
    found.identity = FileIdentity{3, std::hash<std::string>()(name)};
    return found;
  }
  const std::string path = resolved(name);
  // A folder is known by its name, "." and ".." parts worked out: the fake has no other.
  std::string folder = std::filesystem::path(path).lexically_normal().generic_string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder == "." || has_folder(folder)) {
    found.kind = FolderEntry::kFolder;
    found.identity = FileIdentity{2, std::hash<std::string>()(folder.empty() ? "." : folder)};
    return found;
  }
  auto file = files.find(path);
  if (file == files.end()) {
    found.error = ENOENT;
    return found;
  }
  found.device = std::count(devices.begin(), devices.end(), name) != 0;
  found.kind = found.device ? FolderEntry::kOther : FolderEntry::kFile;
  found.identity = identity_of(file->second);
  if (sizes_known) found.size = static_cast<int64_t>(file->second->size());
  return found;
}

bool FakeDisk::was_absent(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (!lists_folders) return false;
  if (!listed_once_) {
    for (const auto& file : files) listed_.push_back(file.first);
    listed_.insert(listed_.end(), folders.begin(), folders.end());
    listed_once_ = true;
  }
  return std::count(listed_.begin(), listed_.end(), path) == 0;
}

NewFile FakeDisk::create_new(const std::string& path) {
  if (before_create) before_create();
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kCreate)) return disk_failure<NewFile>(EIO);
  if (taken(path)) return name_taken();
  add_file(path, {});
  NewFile made;
  made.file = next_handle_++;
  open_[made.file] = OpenFile{files[path], 0, true};
  return made;
}

NewFile FakeDisk::create_unnamed(const std::string&) {
  if (before_create) before_create();
  const std::lock_guard<std::mutex> hold(lock_);
  if (!unnamed_files) return disk_failure<NewFile>(EOPNOTSUPP);
  if (fails(kCreateUnnamed)) return disk_failure<NewFile>(EIO);
  NewFile made;
  made.file = next_handle_++;
  OpenFile& open = open_[made.file];
  open.contents = std::make_shared<std::vector<uint8_t>>();
  open.writable = true;
  open.unnamed = true;
  return made;
}

TemporaryFile FakeDisk::create_temporary() {
  const std::lock_guard<std::mutex> hold(lock_);
  TemporaryFile temporary;
  temporary.folder = temporary_folder;
  if (fails(kCreate)) {
    temporary.error = EIO;
    return temporary;
  }
  temporary.file = next_handle_++;
  OpenFile& open = open_[temporary.file];
  open.contents = std::make_shared<std::vector<uint8_t>>();
  open.writable = true;
  open.regular = true;
  return temporary;
}

NewFile FakeDisk::link_unnamed(FileHandle file, const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  OpenFile& open = opened(file);
  if (!open.unnamed) misuse("a link of a file that has a name");
  if (fails(kLink)) return disk_failure<NewFile>(EIO);
  if (taken(path)) return name_taken();
  files[path] = open.contents;
  open.unnamed = false;
  NewFile linked;
  linked.file = file;
  return linked;
}

DiskStatus FakeDisk::write(FileHandle file, const uint8_t* data, size_t size) {
  const ByteSpan piece{data, size};
  return write_pieces(file, &piece, 1);
}

DiskStatus FakeDisk::write_pieces(FileHandle file, const ByteSpan* pieces, size_t count) {
  const std::lock_guard<std::mutex> hold(lock_);
  OpenFile& open = opened(file);
  if (!open.writable) misuse("write to a file opened for reading");
  if (fails(kWrite)) return disk_failure(ENOSPC);
  for (size_t i = 0; i < count; ++i) {
    open.contents->insert(open.contents->end(), pieces[i].data, pieces[i].data + pieces[i].size);
  }
  return {};
}

DiskStatus FakeDisk::write_at(FileHandle file, const uint8_t* data, size_t size, int64_t offset) {
  const std::lock_guard<std::mutex> hold(lock_);
  OpenFile& open = opened(file);
  if (!open.writable) misuse("write to a file opened for reading");
  if (fails(kWrite)) return disk_failure(ENOSPC);
  std::vector<uint8_t>& bytes = *open.contents;
  const size_t end = static_cast<size_t>(offset) + size;
  if (bytes.size() < end) bytes.resize(end);
  std::copy(data, data + size, bytes.begin() + offset);
  return {};
}

DiskStatus FakeDisk::close(FileHandle file) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (open_.erase(file) != 1) misuse("close of a file that is not open");
  return fails(kClose) ? disk_failure(EIO) : DiskStatus{};
}

DiskStatus FakeDisk::rename(const std::string& from, const std::string& to) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kRename)) return disk_failure(EIO);
  if (files.count(from) == 0) return disk_failure(ENOENT);
  if (has_folder(to)) return disk_failure(EISDIR);
  symlinks.erase(to);  // the link itself is replaced, not what it leads to
  files[to] = files[from];
  files.erase(from);
  return {};
}

DiskStatus FakeDisk::remove(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kRemove)) return disk_failure(EIO);
  return files.erase(path) + symlinks.erase(path) != 0 ? DiskStatus{} : disk_failure(ENOENT);
}

DiskStatus FakeDisk::make_folder(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kMakeFolder)) return disk_failure(EACCES);
  // As mkdir: a name that is taken can't be made.
  if (files.count(path) != 0 || has_folder(path)) return disk_failure(EEXIST);
  folders.push_back(path);
  return {};
}

int FakeDisk::write_refusal(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kCanWriteIn)) return EIO;
  const bool read_only = std::count(read_only_folders.begin(), read_only_folders.end(), path) != 0;
  return read_only ? EACCES : 0;
}

OpenedFolder FakeDisk::open_folder(FolderHandle parent, const std::string& name) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (fails(kOpenFolder)) return disk_failure<OpenedFolder>(EIO);
  std::string path = name;
  if (parent != kNoFolder) {
    auto base = open_folders_.find(parent);
    if (base == open_folders_.end()) misuse("a name in a folder that is not open");
    path = base->second + "/" + name;
    if (others.count(path) != 0) {
      return disk_failure<OpenedFolder>(others.at(path) == FolderEntry::kLink ? ELOOP : ENOTDIR);
    }
  }
  if (!has_folder(path)) {
    return disk_failure<OpenedFolder>(files.count(path) != 0 ? ENOTDIR : ENOENT);
  }
  if (std::count(unreadable_folders.begin(), unreadable_folders.end(), path) != 0) {
    return disk_failure<OpenedFolder>(EACCES);
  }
  OpenedFolder opened;
  opened.folder = next_handle_++;
  open_folders_[opened.folder] = path;
  opened.identity = FileIdentity{2, std::hash<std::string>()(path)};
  return opened;
}

FolderListing FakeDisk::list_folder(FolderHandle folder) {
  const std::lock_guard<std::mutex> hold(lock_);
  auto open = open_folders_.find(folder);
  if (open == open_folders_.end()) misuse("a listing of a folder that is not open");
  if (fails(kListFolder)) return disk_failure<FolderListing>(EIO);
  const std::string& path = open->second;
  const std::string prefix = path + "/";
  const bool searchable =
      std::count(unsearchable_folders.begin(), unsearchable_folders.end(), path) == 0;
  // The names directly below: the part of a longer name after the prefix, up to no "/".
  const auto below = [&](const std::string& name) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.find('/', prefix.size()) == std::string::npos;
  };
  FolderListing listed;
  const auto add = [&](const std::string& name, FolderEntry::Kind kind) {
    FolderEntry entry{name.substr(prefix.size()), kind};
    if (!searchable) {
      entry.kind = FolderEntry::kOther;
      entry.error = EACCES;
    } else if (kind == FolderEntry::kFile) {
      entry.identity = identity_of(files.at(name));
      entry.identity_known = true;
      entry.size = static_cast<int64_t>(files.at(name)->size());
    }
    listed.entries.push_back(entry);
  };
  for (const auto& file : files) {
    if (below(file.first) && others.count(file.first) == 0) add(file.first, FolderEntry::kFile);
  }
  for (const std::string& name : folders) {
    if (below(name)) add(name, FolderEntry::kFolder);
  }
  for (const auto& other : others) {
    if (below(other.first)) add(other.first, other.second);
  }
  return listed;
}

OpenedFile FakeDisk::open_source_in(FolderHandle folder, const std::string& name) {
  const std::lock_guard<std::mutex> hold(lock_);
  auto open = open_folders_.find(folder);
  if (open == open_folders_.end()) misuse("a name in a folder that is not open");
  if (fails(kOpenSource)) return disk_failure<OpenedFile>(EIO);
  const std::string path = open->second + "/" + name;
  FolderEntry::Kind kind = FolderEntry::kOther;
  Contents contents = std::make_shared<std::vector<uint8_t>>();  // a pipe's, with no writer
  if (others.count(path) != 0) {
    kind = others.at(path);
    if (kind == FolderEntry::kLink) {
      OpenedFile link = disk_failure<OpenedFile>(ELOOP);
      link.kind = kind;
      return link;
    }
  } else if (has_folder(path)) {
    kind = FolderEntry::kFolder;
  } else if (files.count(path) != 0) {
    kind = FolderEntry::kFile;
    contents = files.at(path);
  } else {
    return disk_failure<OpenedFile>(ENOENT);
  }
  OpenedFile opened =
      hand_out(OpenFile{contents, 0, false, kind == FolderEntry::kFile && sizes_known});
  opened.kind = kind;
  return opened;
}

void FakeDisk::close_folder(FolderHandle folder) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (open_folders_.erase(folder) != 1) misuse("close of a folder that is not open");
}

}  // namespace sngcut
