// sngcut's library: finds the XMIDI songs embedded in a larger run of bytes, describes them and
// converts them to Standard MIDI Files, by the same rules as the sngcut command. It makes no
// system call and opens no file: bytes come from memory or from a Reader the caller gives.
// Nothing in it is global: calls on different sources may run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sngcut/reader.h"

namespace sngcut {

// What a search looks for, as the command's options say it.
struct FindOptions {
  // Songs whose FORM data is this many bytes or fewer are passed over (the command's MINSIZE
  // or -s); -1 lets empty songs through too.
  int64_t minimum_length = 0;
  // Also the songs whose first chunk is EVNT or RBRN, not TIMB (--all).
  bool all = false;
  // The workers of a large source that can be read at any offset (-T): 0 chooses by the CPUs
  // there are, 1 is none. A build without threads always uses none.
  int threads = 0;
};

// One song found: its FORM chunk ("FORM", a big-endian length, then "XMID" and its chunks).
struct FoundSong {
  // The command's report figures: "Found xmi-song at position: P, length: N Bytes". They count
  // the two bytes before the FORM length's low half, as the classic tool did.
  int64_t position = 0;
  int64_t length = 0;
  // Where its FORM chunk begins; only the length in front of the marker is read from the
  // source, so near its start this can be before it (negative).
  int64_t form_offset = 0;
  uint32_t form_length = 0;  // the bytes of FORM data after the chunk's 8-byte header
  bool truncated = false;    // it runs past the end of the source

  // Where its FORM data begins: at "XMID".
  int64_t data_offset() const { return form_offset + 8; }
};

// Why a search stopped before the end of its source.
enum class FindError {
  kNone,
  kReadFailed,  // the reader failed; FindResult::read_error has its code
  kStopped,     // the visitor asked to stop
};

struct FindResult {
  std::vector<FoundSong> songs;  // those found before it stopped, in order
  FindError error = FindError::kNone;
  int read_error = 0;  // the reader's code, for kReadFailed
};

// Called with each song as soon as it is found, and its FORM data as far as the source holds
// it (form_length bytes, fewer where truncated); false stops the search.
using SongVisitor =
    std::function<bool(const FoundSong& song, const std::vector<uint8_t>& form_data)>;

// The songs of the `size` bytes at `data`. A song's FORM data is at data + data_offset(), of
// form_length bytes, or up to `size` where it is truncated.
FindResult find_songs(const uint8_t* data, size_t size, const FindOptions& options = {});

// The songs of what `reader` reads, which is read once from start to end. With `visit`, each
// song's FORM data is read into memory and handed to it; without, only what the search needs is
// kept.
FindResult find_songs(Reader& reader, const FindOptions& options = {},
                      const SongVisitor& visit = {});

// The song as one JSON object, with the fields of the command's --json line but those that
// name files: position, length, form_offset, form_length, truncated, playable, complete, chunks,
// duration, notes, channels, tempo and loops. `form_data` holds its `size` bytes of FORM data.
std::string describe_song(const FoundSong& song, const uint8_t* form_data, size_t size);

// The song as a stand-alone .xmi file, the bytes the command writes: a 42-byte header, the
// FORM data, and the pad byte a whole song of odd length ends with.
std::vector<uint8_t> xmi_file(const FoundSong& song, const uint8_t* form_data, size_t size);

// How a song becomes MIDI (the command's --midi with --gm, --gs and --loops).
struct MidiOptions {
  enum class Instruments { kAsTheyAre, kGeneralMidi, kRolandGs };
  // MT-32 programs kept, or mapped to General MIDI or Roland GS ones.
  Instruments instruments = Instruments::kAsTheyAre;
  // 0: FOR and NEXT copied as they are, each loop's body played once. 1 to 127: the loops
  // played out, an endless one this many times.
  int loops = 0;
};

// The song's FORM data as a format 0 Standard MIDI File in `*smf`; false, with `*smf` left
// alone, where it has no playable sequence (no EVNT chunk, or not one event that can be read).
bool to_midi(const uint8_t* form_data, size_t size, const MidiOptions& options,
             std::vector<uint8_t>* smf);

}  // namespace sngcut
