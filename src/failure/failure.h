// Why a run stopped before the whole source was searched, or a song or a member was passed over:
// the value every layer hands back, turned into one message at the top (cli/run_failure).
#pragma once

#include <string>
#include <utility>

namespace sngcut {

enum class RunFailure {
  kNone,
  kCantOpenSource,
  kReadFailed,
  kCreateFailed,  // a song file could not be created or given its name
  kWriteFailed,   // a write or the close of a song file failed
  kWouldOverwriteSource,
  kSongFilesTaken,        // an earlier source of the run wrote the song files of this one's names
  kStandardOutputFailed,  // the report lines did not reach their reader
  kNotSearched,           // a source or an archive's member passed over, for the reason given
};

// What of a source was left unsearched that an option would have searched: the layers below
// say what happened, and the command line words what to give it (cli/run_failure).
enum class Unsearched {
  kNone,
  kArchiveMembers,  // an archive's members, whose songs had no folder to go to
  kWholeSource,     // a source not searched at all, whose bytes could be as they are
  kOutsideMembers,  // an archive's bytes outside its members, which could be searched too
};

// A failure, the file it concerns as the user named it, and the system's code for why
// (0 where the failure is reason enough).
struct Failure {
  Failure() = default;
  Failure(RunFailure kind, std::string file, int error = 0, std::string detail = {},
          Unsearched unsearched = Unsearched::kNone)
      : kind(kind),
        file(std::move(file)),
        error(error),
        detail(std::move(detail)),
        unsearched(unsearched) {}

  RunFailure kind = RunFailure::kNone;
  std::string file;
  int error = 0;
  std::string detail;                         // said in place of the system's words, where set
  Unsearched unsearched = Unsearched::kNone;  // what an option would search, said after

  explicit operator bool() const { return kind != RunFailure::kNone; }
};

}  // namespace sngcut
