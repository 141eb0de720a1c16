// A file that appears under its name whole or not at all: a song's .xmi or .mid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "failure/failure.h"
#include "find/byte_sink.h"
#include "platform/disk.h"
#include "songfile/write_guard.h"

namespace sngcut {

// Where the system can, made with no name and given its name by commit() once complete: it
// never shows under any name before, and vanishes with the process however that ends. Where it
// can't, and where something has the name already (which commit() replaces at once), written
// under a temporary name beside its own, and renamed to it by commit(). Until then the
// temporary is removed when the SongFile is dropped, and when a signal ends the run.
class SongFile : public ByteSink {
 public:
  explicit SongFile(DiskWriter& disk) : disk_(disk) {}
  ~SongFile() override;
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;

  // With `keeps` (--no-clobber), a file already under the name, or put there before commit(),
  // is kept, and this one never named: kept() says so. Before create().
  void keep_existing(bool keeps) { keeps_existing_ = keeps; }
  // Whether the name was taken and kept: create() made nothing, or commit() named nothing.
  bool kept() const { return kept_; }

  // Starts the file `name` with a song of `source`. The name must be none of `sources` (both
  // outlive this): kWouldOverwriteSource if it is (a symbolic link of that name is not the file
  // it leads to, and is replaced), kCreateFailed if it can't be made.
  Failure create(const std::string& name, const SourceFiles& sources, const std::string& source);
  // Writes the bytes (none where the name is kept); false once a write has failed, whose failure
  // write_failure() gives. A few bytes are held back to go out with the next ones, so that a song's
  // header and its data take one write.
  bool take(const uint8_t* data, size_t size) override;
  // Writes over `size` bytes at `offset`, which take() has written before: a header filled in
  // once the rest is known. False once a write has failed.
  bool write_at(int64_t offset, const uint8_t* data, size_t size);
  Failure write_failure() const;
  // Writes what is held back, closes the file and gives it its name, replacing what was there.
  Failure commit();

 private:
  static constexpr size_t kHoldSize = 64;  // the header of a song file fits

  // Writes the bytes held back, then `size` bytes of `data`.
  bool write_out(const uint8_t* data, size_t size);
  // Makes a temporary name beside the file's own with `make`, whose NewFile says the name is
  // taken to ask for another; keeps its handle, and notes the name for removal.
  template <class Make>
  Failure make_temporary(Make make);
  void discard();
  // Whether `name_` is one of the sources, as a failure; `*exists` says whether it names anything.
  Failure source_named(bool* exists);

  DiskWriter& disk_;
  std::string name_;
  const SourceFiles* sources_ = nullptr;
  const std::string* source_ = nullptr;
  std::string temporary_;  // empty when there is none to remove
  FileHandle file_ = 0;
  bool open_ = false;
  bool unnamed_ = false;  // made with no name, not linked yet
  bool keeps_existing_ = false;
  bool kept_ = false;
  int write_error_ = 0;
  uint8_t held_[kHoldSize];
  size_t held_size_ = 0;
};

}  // namespace sngcut
