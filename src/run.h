// One run over a source: every song found is reported, and written unless only listing.
#pragma once

#include <cstdio>

#include "disk.h"
#include "options.h"
#include "run_failure.h"

// Opens options.operands[0] ("-" for standard input) and writes its songs as the options say,
// with a report line for each on `out` and warnings on `err`. No failure when the whole source
// was searched.
Failure run_over_source(Disk& disk, const Options& options, FILE* out, FILE* err);
