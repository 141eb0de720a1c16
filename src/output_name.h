// The names of the song files: NAMEnnn.xmi next to the source, numbered from 000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The characters that end a path's folder part: "/" everywhere, and on Windows "\" and a
// drive's ":" too.
#ifdef _WIN32
constexpr std::string_view kFolderSeparators = "/\\:";
#else
constexpr std::string_view kFolderSeparators = "/";
#endif

// The name of song file `number` of `source_path`: the source's folder part as typed, up to
// five characters of its file name (up to its first "."), at least three digits, ".xmi".
std::string output_name(std::string_view source_path, uint64_t number,
                        std::string_view folder_separators = kFolderSeparators);
