// A build without libarchive: archives and compressed streams are known by their first bytes,
// and refused with a message; --raw searches them as they are.
#include <vector>

#include "archive/archive_source.h"
#include "archive_rules/archive_signature.h"
#include "platform/platform.h"

namespace sngcut {

bool reads_archives() {
  return false;
}

Classified classify_source(Disk& disk, const SourcePlace& place) {
  FileHandle file;
  FileIdentity identity;
  int64_t size;
  if (const Failure failure = open_place(disk, place, &file, &identity, &size)) {
    return classified_unopened(failure);
  }
  if (!disk.is_regular_file(file)) {
    disk.close(file);
    return {};
  }
  std::vector<uint8_t> start;
  int error = 0;
  if (!read_start(disk, file, kSignatureSpan, &start, &error)) {
    disk.close(file);
    return {SourceKind::kPlain, RunFailure::kReadFailed, error};
  }
  disk.close(file);
  return {has_archive_signature(start.data(), start.size()) ? SourceKind::kUnreadable
                                                            : SourceKind::kPlain};
}

Failure walk_source(Disk&, const SourcePlace& place, MemberVisitor&, Coverage*) {
  return {RunFailure::kNotSearched, place.path, 0, "this build reads no archives; unpack it first"};
}

// Without libarchive a stream is searched as it is: a Disk read of its handle at a time.
Failure walk_stream(Disk& disk, FileHandle file, const Member& place, bool,
                    MemberVisitor& visitor) {
  class Stream : public ByteStream {
   public:
    Stream(Disk& disk, FileHandle file) : disk_(disk), file_(file) {}
    int64_t read(uint8_t* data, size_t size) override {
      return disk_.read(file_, data, size, &error_);
    }
    // The system's reason, as a build with libarchive gives it.
    std::string error() const override { return platform::error_text(error_); }

   private:
    Disk& disk_;
    FileHandle file_;
    int error_ = 0;
  } bytes(disk, file);
  return visitor.search(place, bytes);
}

}  // namespace sngcut
