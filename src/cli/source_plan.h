// The sources of a run and where each one's songs go, settled before anything is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

// How a source read once as it comes (standard input, a pipe) is taken.
enum class StreamPolicy {
  kUnpack,           // an archive's members or a compressed stream's bytes, as it begins
  kUnpackNoMembers,  // as kUnpack, but an archive refused: its members' songs have nowhere to go
  kAsBytes,          // its bytes as they are (--raw)
};

struct Source {
  std::string path;           // to open, and as messages name it; "-" for standard input
  std::string named_after;    // the path its song files take their name from
  std::string output_folder;  // empty: beside the source
  int64_t size = -1;          // for the progress line; -1 where it is unknown
  // Found by -r: the folder operand it was found below and the names from there down to it,
  // to open it through its folders (whatever the whole path's length), and the file listed.
  std::string walk_root = {};
  std::vector<std::string> names_below = {};  // empty: opened by `path`
  FileIdentity listed = {};
  bool listed_known = false;
  SourceKind kind = SourceKind::kPlain;  // an archive is a folder of its members
  // What groups its songs in a music player (the album of their audio files): the folder given
  // with -r that it was found below, else its own file name; an archive's members take the
  // archive's. The same from whatever folder the run starts.
  std::string album = {};
  // Why it can't be searched, as found before the run: a folder or name the walk could not open
  // or look at, or a file that could not be opened or read to tell what it is. None for a
  // source to open.
  Failure failure = {};
  // Read once, as it comes: how (the archive plan says).
  StreamPolicy stream = StreamPolicy::kUnpack;
};

// What the plan takes from the command line.
struct SourcePlanSettings {
  std::vector<std::string> operands;  // the sources as given
  bool recursive = false;             // -r: a folder stands for the files below it
  bool list = false;                  // -n: nothing written, so no output folder is made
  std::string output_folder;          // -o DIR; empty: beside each source
  bool keep_apart = false;            // --keep-apart: each source's songs in DIR/SOURCE/
};

// The sources the operands stand for, in order: each operand, and with -r every regular file
// below a folder operand (symbolic links not followed), sorted by name folder by folder; a
// folder or name below it that can't be opened or looked at is a source with its error. A
// device's songs go into the current folder, named after its file name. With -o, a source's
// songs go into DIR, and those of a file found with -r into a folder below DIR: its path below
// the folder given. Returns what stands in the way (-r without -o, an output folder that is or
// would be made inside a folder being searched), or "" when nothing does.
std::string plan_sources(Disk& disk, const SourcePlanSettings& settings,
                         std::vector<Source>* sources);

}  // namespace sngcut
