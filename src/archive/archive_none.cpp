// A build without libarchive: archives and compressed streams are known by their first bytes,
// and refused with a message; --raw searches them as they are.
#include <vector>

#include "archive/archive_signature.h"
#include "archive/archive_source.h"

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
  std::vector<uint8_t> start(kSignatureSpan);
  size_t held = 0;
  int error = 0;
  while (held < start.size()) {
    const int64_t count = disk.read_at(file, start.data() + held, start.size() - held,
                                       static_cast<int64_t>(held), &error);
    if (count < 0) {
      disk.close(file);
      return {SourceKind::kPlain, RunFailure::kReadFailed, error};
    }
    if (count == 0) break;
    held += static_cast<size_t>(count);
  }
  disk.close(file);
  return {has_archive_signature(start.data(), held) ? SourceKind::kUnreadable : SourceKind::kPlain};
}

Failure walk_source(Disk&, const SourcePlace& place, MemberVisitor&) {
  return {RunFailure::kNotSearched, place.path, 0, "this build reads no archives; unpack it first"};
}

}  // namespace sngcut
