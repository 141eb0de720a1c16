// Reads the bank file through the disk, then the bank from its bytes.
#include "cli/timbre_bank_file.h"

#include <vector>

#include "platform/platform.h"

namespace sngcut {

namespace {

// Far above any bank: 256 banks of 128 four-operator timbres are under 1 MiB.
constexpr int64_t kLargestBank = int64_t{4} << 20;

}  // namespace

std::shared_ptr<const adlib::TimbreBank> read_timbre_bank(Disk& disk, const std::string& path,
                                                          std::string* problem) {
  const PathLook found = disk.look_for_reading(path);
  if (!found.found()) {
    *problem = path + ": " + platform::error_text(found.error);
    return nullptr;
  }
  if (found.kind != FolderEntry::kFile) {
    *problem =
        path + (found.kind == FolderEntry::kFolder ? ": is a folder" : ": is not a regular file");
    return nullptr;
  }
  const OpenedFile opened = disk.open_source(path);
  if (!opened.ok()) {
    *problem = path + ": " + platform::error_text(opened.error);
    return nullptr;
  }
  const FileHandle file = opened.file;
  const int64_t size = opened.size;
  std::vector<uint8_t> bytes;
  bool failed = false;
  if (size > kLargestBank) {
    *problem = path + ": is not a timbre bank: it is larger than any bank (4 MiB)";
    failed = true;
  }
  uint8_t block[65536];
  while (!failed) {
    int error = 0;
    const int64_t count = disk.read(file, block, sizeof block, &error);
    if (count < 0) {
      *problem = path + ": " + platform::error_text(error);
      failed = true;
    } else if (count == 0) {
      break;
    } else {
      bytes.insert(bytes.end(), block, block + count);
      if (static_cast<int64_t>(bytes.size()) > kLargestBank) {
        *problem = path + ": is not a timbre bank: it is larger than any bank (4 MiB)";
        failed = true;
      }
    }
  }
  disk.close(file);
  if (failed) return nullptr;
  std::string why;
  std::optional<adlib::TimbreBank> bank = adlib::TimbreBank::read(bytes.data(), bytes.size(), &why);
  if (!bank) {
    *problem = path + ": " + why;
    return nullptr;
  }
  return std::make_shared<const adlib::TimbreBank>(std::move(*bank));
}

}  // namespace sngcut
