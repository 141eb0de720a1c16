// A file that appears under its name whole or not at all: a song's .xmi or .mid file.
#pragma once

#include <string>
#include <vector>

#include "byte_sink.h"
#include "disk.h"
#include "run_failure.h"

// Written under a temporary name beside its own, and given its name by commit() once complete
// and closed. Until then the temporary is removed when the SongFile is dropped, and when a
// signal ends the run.
class SongFile : public ByteSink {
 public:
  explicit SongFile(Disk& disk) : disk_(disk) {}
  ~SongFile() override;
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;

  // Starts the file `name`, which must not be the source's: kWouldOverwriteSource if it is,
  // kCreateFailed if no temporary can be made.
  Failure create(const std::string& name, const FileIdentity& source);
  // Writes the bytes; false once a write has failed, whose failure write_failure() gives.
  bool take(const uint8_t* data, size_t size) override;
  Failure write_failure() const;
  // Closes the file and puts it in the place of `name`, replacing what was there.
  Failure commit();

 private:
  void discard();

  Disk& disk_;
  std::string name_;
  std::string temporary_;  // empty when there is none to remove
  FileHandle file_ = 0;
  bool open_ = false;
  int write_error_ = 0;
};

// Writes `bytes` as the file `name` the same way.
Failure write_whole_file(Disk& disk, const std::string& name, const FileIdentity& source,
                         const std::vector<uint8_t>& bytes);
