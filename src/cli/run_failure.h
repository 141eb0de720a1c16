// The one message for each failure: the tool's classic line and the GNU-style line after it.
#pragma once

#include <string>

#include "failure/failure.h"

namespace sngcut {

// The tool's classic message for the failure, with its line end.
const char* classic_message(RunFailure failure);

// What standard error gets: the classic message, then "sngcut: FILE: reason".
std::string message_for(const Failure& failure);

}  // namespace sngcut
