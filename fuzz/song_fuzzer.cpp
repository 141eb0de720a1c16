// libFuzzer target: any bytes as a song's FORM data, through the song details and the MIDI
// conversion. Neither may read outside the bytes (libFuzzer hands them over in a buffer of
// exactly their size, which AddressSanitizer guards); a song is playable exactly when it
// converts; and every file made is a strict SMF that ends every note it starts and holds the
// notes and channels the details count.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "smf_reader.h"
#include "song_details.h"
#include "xmidi_to_smf.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Whether every Note On of the timeline (9n with a velocity) is followed by a Note Off of its
// key on its channel (8n, or 9n with velocity 0); also counts the 9n events and the channels.
bool ends_every_note(const smf::Timeline& timeline, uint64_t* note_ons, uint16_t* channels) {
  std::map<std::pair<int, int>, int> sounding;  // channel and key: notes not yet ended
  for (const smf::TimedEvent& event : timeline) {
    const uint8_t status = event.bytes[0];
    if (status < 0x80 || status >= 0xF0) continue;
    *channels |= uint16_t(1u << (status & 0x0F));
    if (status >> 4 != 0x8 && status >> 4 != 0x9) continue;
    if (status >> 4 == 0x9) ++*note_ons;
    int& count = sounding[{status & 0x0F, event.bytes[1]}];
    if (status >> 4 == 0x9 && event.bytes[2] != 0) {
      ++count;
    } else if (count > 0) {
      --count;
    }
  }
  for (const auto& key : sounding) {
    if (key.second != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SongDetails details = song_details(data, size);
  const std::optional<std::vector<uint8_t>> midi = xmidi_to_smf(data, size);
  // Only a silence longer than an SMF delta holds (2^28 ticks, some two megabytes of delays)
  // makes a playable song that doesn't convert.
  if (details.playable != midi.has_value() && size < (size_t{1} << 21)) {
    fail("the details and the conversion disagree on whether the song plays");
  }
  if (!midi) return 0;
  const std::optional<smf::File> file = smf::read_smf(*midi);
  if (!file) fail("the conversion made a file the strict SMF reader refuses");
  uint64_t note_ons = 0;
  uint16_t channels = 0;
  if (!ends_every_note(file->timeline, &note_ons, &channels)) fail("a note is never ended");
  uint16_t counted = 0;
  for (uint8_t channel : details.channels) counted |= uint16_t(1u << (channel - 1));
  if (note_ons != details.notes) fail("the file's Note Ons are not the notes the details count");
  if (channels != counted) fail("the file's channels are not those the details list");
  return 0;
}
