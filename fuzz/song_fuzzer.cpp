// libFuzzer target: any bytes as a song's FORM data, through the song details and the MIDI
// conversion, plain and with instruments mapped and loops played out. None may read outside the
// bytes (libFuzzer hands them over in a buffer of exactly their size, which AddressSanitizer
// guards); a song is playable exactly when it converts, and complete only if playable; and every
// file made is a strict SMF that ends every note it starts; the plain one holds the notes and
// channels the details count.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "midi/song_details.h"
#include "midi/xmidi_to_smf.h"
#include "smf_reader.h"

namespace sngcut {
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

// A file the conversion made, read back: a strict SMF that ends every note it starts. Counts
// its Note Ons and the channels its messages use.
void read_back(const std::vector<uint8_t>& midi, uint64_t* note_ons, uint16_t* channels) {
  const std::optional<smf::File> file = smf::read_smf(midi);
  if (!file) fail("the conversion made a file the strict SMF reader refuses");
  if (!ends_every_note(file->timeline, note_ons, channels)) fail("a note is never ended");
}

}  // namespace
}  // namespace sngcut

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sngcut;
  const SongDetails details = song_details(data, size, static_cast<uint32_t>(size));
  const std::optional<std::vector<uint8_t>> midi = xmidi_to_smf(data, size);
  if (details.playable != midi.has_value()) {
    fail("the details and the conversion disagree on whether the song plays");
  }
  if (details.complete && !details.playable) fail("a complete song is not playable");
  if (!midi) return 0;
  uint64_t note_ons = 0;
  uint16_t channels = 0;
  read_back(*midi, &note_ons, &channels);
  uint16_t counted = 0;
  for (uint8_t channel : details.channels) counted |= uint16_t(1u << (channel - 1));
  if (note_ons != details.notes) fail("the file's Note Ons are not the notes the details count");
  if (channels != counted) fail("the file's channels are not those the details list");

  // MT-32 instruments mapped, loops played out: the same songs convert, every note plays at
  // least once, and no channel appears that the song doesn't use.
  MidiConversion conversion;
  conversion.instruments =
      size % 2 == 0 ? Mt32Conversion::to_general_midi : Mt32Conversion::to_roland_gs;
  conversion.loops = 2;
  const std::optional<std::vector<uint8_t>> converted = xmidi_to_smf(data, size, conversion);
  if (!converted) fail("a song that converts doesn't with its instruments mapped and loops played");
  uint64_t played_note_ons = 0;
  uint16_t played_channels = 0;
  read_back(*converted, &played_note_ons, &played_channels);
  if (played_note_ons < details.notes) fail("the loops played out lose notes");
  if ((played_channels & ~counted) != 0) fail("the loops played out add a channel");
  return 0;
}
