// Writes one song as a stand-alone .xmi file that appears whole or not at all.
#pragma once

#include <string>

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
// temporary file is left.
WriteResult write_song(Disk& disk, SongScanner& scanner, const Song& song, const std::string& name,
                       const FileIdentity& source);
