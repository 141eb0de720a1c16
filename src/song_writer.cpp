// Streams a song to a temporary file and renames it into place.
#include "song_writer.h"

#include "xmi_header.h"

namespace {

// Tries a few names beside `name`, in case an earlier run left one behind.
constexpr int kTemporaryNameTries = 100;

class FileSink : public ByteSink {
 public:
  FileSink(Disk& disk, FileHandle file) : disk_(disk), file_(file) {}
  bool take(const uint8_t* data, size_t size) override { return disk_.write(file_, data, size); }

 private:
  Disk& disk_;
  FileHandle file_;
};

bool create_temporary(Disk& disk, const std::string& name, std::string* temporary,
                      FileHandle* file) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    *temporary = name + ".tmp" + (attempt == 0 ? "" : std::to_string(attempt));
    switch (disk.create_new(*temporary, file)) {
      case CreateResult::kCreated:
        return true;
      case CreateResult::kExists:
        continue;
      case CreateResult::kFailed:
        return false;
    }
  }
  return false;
}

bool is_written(WriteResult result) {
  return result == WriteResult::kWritten || result == WriteResult::kCutShort;
}

// Writes the whole file; kWritten or kCutShort when every write succeeded.
WriteResult write_contents(Disk& disk, FileHandle file, SongScanner& scanner, const Song& song) {
  const auto header = xmi_header(song.length);
  if (!disk.write(file, header.data(), header.size())) return WriteResult::kWriteFailed;
  FileSink sink(disk, file);
  switch (scanner.copy(song, sink)) {
    case CopyResult::kComplete:
      break;
    case CopyResult::kCutShort:
      return WriteResult::kCutShort;
    case CopyResult::kReadError:
      return WriteResult::kReadFailed;
    case CopyResult::kSinkFailed:
      return WriteResult::kWriteFailed;
  }
  if (song.length % 2 == 1) {  // IFF pads a chunk of odd length with a zero byte
    const uint8_t pad = 0;
    if (!disk.write(file, &pad, 1)) return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
}

}  // namespace

WriteResult write_song(Disk& disk, SongScanner& scanner, const Song& song, const std::string& name,
                       const FileIdentity& source) {
  FileIdentity existing;
  if (disk.identify(name, &existing) && existing == source) return WriteResult::kIsSource;

  std::string temporary;
  FileHandle file;
  if (!create_temporary(disk, name, &temporary, &file)) return WriteResult::kCreateFailed;

  WriteResult result = write_contents(disk, file, scanner, song);
  if (!disk.close(file) && is_written(result)) result = WriteResult::kWriteFailed;
  if (is_written(result) && !disk.rename(temporary, name)) result = WriteResult::kCreateFailed;
  if (!is_written(result)) disk.remove(temporary);
  return result;
}
