// Streams a song to a temporary file and renames it into place.
#include "song_writer.h"

#include "xmi_header.h"

namespace {

// Tries a few names beside `name`, in case an earlier run left one behind.
constexpr int kTemporaryNameTries = 100;

// Writes to the file, and hands the same bytes on to `also` if there is one.
class FileSink : public ByteSink {
 public:
  FileSink(Disk& disk, FileHandle file, ByteSink* also) : disk_(disk), file_(file), also_(also) {}
  bool take(const uint8_t* data, size_t size) override {
    return disk_.write(file_, data, size) && (also_ == nullptr || also_->take(data, size));
  }

 private:
  Disk& disk_;
  FileHandle file_;
  ByteSink* also_;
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

// The song's file: header, the song's bytes and its pad; kWritten or kCutShort when every
// write succeeded.
WriteResult write_song_contents(Disk& disk, FileHandle file, SongScanner& scanner, const Song& song,
                                ByteSink* also) {
  const auto header = xmi_header(song.length);
  if (!disk.write(file, header.data(), header.size())) return WriteResult::kWriteFailed;
  FileSink sink(disk, file, also);
  const WriteResult copied = result_of(scanner.copy(song, sink));
  if (copied != WriteResult::kWritten) return copied;  // no pad after a song cut short
  if (song.length % 2 == 1) {  // IFF pads a chunk of odd length with a zero byte
    const uint8_t pad = 0;
    if (!disk.write(file, &pad, 1)) return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
}

// Any file, whole or not at all: `write_contents` fills a temporary file beside `name`, which
// replaces `name` once it is complete and closed.
template <typename WriteContents>
WriteResult write_whole_file(Disk& disk, const std::string& name, const FileIdentity& source,
                             WriteContents write_contents) {
  FileIdentity existing;
  if (disk.identify(name, &existing) && existing == source) return WriteResult::kIsSource;

  std::string temporary;
  FileHandle file;
  if (!create_temporary(disk, name, &temporary, &file)) return WriteResult::kCreateFailed;

  WriteResult result = write_contents(file);
  if (!disk.close(file) && is_written(result)) result = WriteResult::kWriteFailed;
  if (is_written(result) && !disk.rename(temporary, name)) result = WriteResult::kCreateFailed;
  if (!is_written(result)) disk.remove(temporary);
  return result;
}

}  // namespace

WriteResult result_of(CopyResult copied) {
  switch (copied) {
    case CopyResult::kComplete:
      return WriteResult::kWritten;
    case CopyResult::kCutShort:
      return WriteResult::kCutShort;
    case CopyResult::kReadError:
      return WriteResult::kReadFailed;
    case CopyResult::kSinkFailed:
      return WriteResult::kWriteFailed;
  }
  return WriteResult::kWriteFailed;
}

WriteResult write_song(Disk& disk, SongScanner& scanner, const Song& song, const std::string& name,
                       const FileIdentity& source, ByteSink* also) {
  return write_whole_file(disk, name, source, [&](FileHandle file) {
    return write_song_contents(disk, file, scanner, song, also);
  });
}

WriteResult write_file(Disk& disk, const std::vector<uint8_t>& bytes, const std::string& name,
                       const FileIdentity& source) {
  return write_whole_file(disk, name, source, [&](FileHandle file) {
    return disk.write(file, bytes.data(), bytes.size()) ? WriteResult::kWritten
                                                        : WriteResult::kWriteFailed;
  });
}
