// The game's AdLib timbre bank named by --bank, read whole before anything is searched: one
// that can't be read or isn't a bank stops the run there, as a SoundFont does.
#pragma once

#include <memory>
#include <string>

#include "adlib/timbre_bank.h"
#include "platform/disk.h"

namespace sngcut {

// The bank in the file at `path`; null with `*problem` ("FILE: reason") where it can't be read,
// isn't a regular file, is larger than any bank, or holds no bank.
std::shared_ptr<const adlib::TimbreBank> read_timbre_bank(Disk& disk, const std::string& path,
                                                          std::string* problem);

}  // namespace sngcut
