// Why a run stopped before the whole source was searched, and the one message that says so.
#pragma once

enum class RunFailure {
  kNone,
  kCantOpenSource,
  kReadFailed,
  kCreateFailed,  // a song file could not be created or given its name
  kWriteFailed,   // a write or the close of a song file failed
  kWouldOverwriteSource,
  kStandardOutputFailed,  // the report lines did not reach their reader
};

// The message printed on standard error, with its line end.
const char* message_for(RunFailure failure);
