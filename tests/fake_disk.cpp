// The in-memory file system.
#include "fake_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

void FakeDisk::add_file(const std::string& name, std::vector<uint8_t> contents) {
  files[name] = std::make_shared<std::vector<uint8_t>>(std::move(contents));
}

void FakeDisk::add_link(const std::string& name, const std::string& existing) {
  files[name] = files.at(existing);
}

const std::vector<uint8_t>& FakeDisk::contents(const std::string& name) const {
  static const std::vector<uint8_t> kNone;
  auto found = files.find(name);
  if (found == files.end()) {
    ADD_FAILURE() << "no file " << name;
    return kNone;
  }
  return *found->second;
}

bool FakeDisk::open_source(const std::string& path, FileHandle* file, FileIdentity* identity) {
  if (fails(kOpenSource)) return false;
  auto found = files.find(path);
  if (found == files.end()) return false;
  *file = next_handle_++;
  open_[*file] = OpenFile{found->second, 0, false};
  identify(path, identity);
  return true;
}

int64_t FakeDisk::read(FileHandle file, uint8_t* data, size_t size) {
  if (fails(kRead)) return -1;
  OpenFile& open = open_.at(file);
  const std::vector<uint8_t>& bytes = *open.contents;
  const size_t count =
      std::min({size, max_read, bytes.size() - std::min(open.position, bytes.size())});
  if (count > 0) std::memcpy(data, bytes.data() + open.position, count);
  open.position += count;
  return static_cast<int64_t>(count);
}

bool FakeDisk::identify(const std::string& path, FileIdentity* identity) {
  if (fails(kIdentify)) return false;
  auto found = files.find(path);
  if (found == files.end()) return false;
  *identity = FileIdentity{1, reinterpret_cast<uintptr_t>(found->second.get())};
  return true;
}

CreateResult FakeDisk::create_new(const std::string& path, FileHandle* file) {
  if (fails(kCreate)) return CreateResult::kFailed;
  if (files.count(path) != 0 || std::count(folders.begin(), folders.end(), path) != 0) {
    return CreateResult::kExists;
  }
  add_file(path, {});
  *file = next_handle_++;
  open_[*file] = OpenFile{files[path], 0, true};
  return CreateResult::kCreated;
}

bool FakeDisk::write(FileHandle file, const uint8_t* data, size_t size) {
  OpenFile& open = open_.at(file);
  EXPECT_TRUE(open.writable) << "write to a file opened for reading";
  if (fails(kWrite)) return false;
  open.contents->insert(open.contents->end(), data, data + size);
  return true;
}

bool FakeDisk::close(FileHandle file) {
  EXPECT_EQ(open_.count(file), 1u) << "close of a file that is not open";
  open_.erase(file);
  return !fails(kClose);
}

bool FakeDisk::rename(const std::string& from, const std::string& to) {
  if (fails(kRename)) return false;
  if (files.count(from) == 0 || std::count(folders.begin(), folders.end(), to) != 0) return false;
  files[to] = files[from];
  files.erase(from);
  return true;
}

bool FakeDisk::remove(const std::string& path) {
  if (fails(kRemove)) return false;
  return files.erase(path) != 0;
}
