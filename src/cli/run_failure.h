// The one message for each failure: the tool's classic line and the GNU-style line after it.
#pragma once

#include <string>

#include "failure/failure.h"

namespace sngcut {

// The tool's classic message for the failure, with its line end.
const char* classic_message(RunFailure failure);

// The words after a reason that name what searches the part left unsearched ("" for kNone).
const char* searched_by(Unsearched unsearched);

// What standard error gets: the classic message, then "sngcut: FILE: reason".
std::string message_for(const Failure& failure);

}  // namespace sngcut
