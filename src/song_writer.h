// Writes one song as a stand-alone .xmi file that appears whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "disk.h"
#include "scanner.h"

enum class WriteResult {
  kWritten,
  kCutShort,      // written with the bytes the source holds; the song runs past its end
  kIsSource,      // the name is the source file's own: nothing written
  kCreateFailed,  // the file could not be created or put in place
  kWriteFailed,
  kReadFailed,
};

// Writes the header and `song`'s bytes, which `scanner` has just found, to a temporary file
// beside `name`, and renames it to `name` once it is complete and closed. On failure no
// temporary file is left. The song's bytes from the source also go to `also`, if given.
WriteResult write_song(Disk& disk, SongScanner& scanner, const Song& song, const std::string& name,
                       const FileIdentity& source, ByteSink* also = nullptr);

// What a copy of a song's bytes means for its file.
WriteResult result_of(CopyResult copied);

// Writes `bytes` as the file `name`, the same way.
WriteResult write_file(Disk& disk, const std::vector<uint8_t>& bytes, const std::string& name,
                       const FileIdentity& source);
