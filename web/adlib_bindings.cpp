// The page's way into the AdLib driver's model (src/adlib): a timbre bank read from the bytes
// picked, a song played through the driver into its timed register writes for the page's chip,
// and the same writes as the VGM file --audio=vgm writes. What the page hears is what the
// command line's --synth=adlib feeds its chip, write for write.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adlib/opl_driver.h"
#include "adlib/opl_release.h"
#include "adlib/opl_song.h"
#include "adlib/timbre_bank.h"
#include "adlib/vgm_song.h"
#include "describe/song_tags.h"

namespace sngcut {
namespace {

// A bank the page holds: its timbres, and whether its file is named *.OPL (which plays on OPL3).
struct WebBank {
  adlib::TimbreBank bank;
  bool named_opl;
};

// A song played: two numbers a write (its tick; its register above its value), and what the
// play came to as JSON.
struct WebPlay {
  std::vector<uint32_t> writes;
  std::string summary;
};

// Why the last bank given was refused.
std::string bank_problem;

// The writes packed for JavaScript: a tick past 32 bits would be a song of more than a year.
class PackedWrites : public adlib::RegisterSink {
 public:
  explicit PackedWrites(std::vector<uint32_t>* out) : out_(out) {}
  void write(uint64_t tick, uint16_t reg, uint8_t value) override {
    out_->push_back(static_cast<uint32_t>(std::min<uint64_t>(tick, UINT32_MAX)));
    out_->push_back(uint32_t{reg} << 8 | value);
  }

 private:
  std::vector<uint32_t>* out_;
};

// The chip asked for (2 or 3), or the bank's own where none is (0), as --opl does.
adlib::Chip chip_for(const WebBank& web, int opl) {
  if (opl == 2) return adlib::Chip::kOpl2;
  if (opl == 3) return adlib::Chip::kOpl3;
  return adlib::default_chip(web.bank, web.named_opl);
}

std::string keys_json(const std::vector<adlib::TimbreKey>& keys) {
  std::string text = "[";
  for (const adlib::TimbreKey& key : keys) {
    if (text.size() > 1) text += ",";
    text += "[" + std::to_string(key.patch) + "," + std::to_string(key.bank) + "]";
  }
  return text + "]";
}

std::string summary_json(const adlib::OplPlay& play, adlib::Chip chip) {
  return std::string("{\"playable\":") + (play.playable ? "true" : "false") +
         ",\"cut\":" + (play.cut ? "true" : "false") +
         ",\"chip\":" + (chip == adlib::Chip::kOpl3 ? "3" : "2") +
         ",\"end_tick\":" + std::to_string(play.end_tick) +
         ",\"lists_timbres\":" + (play.has_timbre_list ? "true" : "false") +
         ",\"missing\":" + keys_json(play.missing) + ",\"used\":" + keys_json(play.used) + "}";
}

}  // namespace
}  // namespace sngcut

using namespace sngcut;

extern "C" {

// The driver's timer, in ticks a second: the writes' ticks are its.
EMSCRIPTEN_KEEPALIVE double sngcut_adlib_driver_hertz() {
  return adlib::kDriverHertz;
}

// The chip's render in blocks of so many frames, its release after the last note ended with the
// first block whose every sample is below the level that follows, as the command line's chip.
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_adlib_block_frames() {
  return static_cast<uint32_t>(adlib::kChipBlockFrames);
}
EMSCRIPTEN_KEEPALIVE int32_t sngcut_adlib_inaudible() {
  return adlib::kInaudible;
}

// The bank in `size` bytes, or null where they are no bank (sngcut_adlib_bank_problem says
// why); `named_opl`: its file's name ends in .OPL.
EMSCRIPTEN_KEEPALIVE WebBank* sngcut_adlib_bank_new(const uint8_t* data, uint32_t size,
                                                    int named_opl) {
  std::optional<adlib::TimbreBank> bank = adlib::TimbreBank::read(data, size, &bank_problem);
  if (!bank) return nullptr;
  bank_problem.clear();
  return new WebBank{std::move(*bank), named_opl != 0};
}

EMSCRIPTEN_KEEPALIVE const char* sngcut_adlib_bank_problem() {
  return bank_problem.c_str();
}

EMSCRIPTEN_KEEPALIVE void sngcut_adlib_bank_delete(WebBank* web) {
  delete web;
}

EMSCRIPTEN_KEEPALIVE uint32_t sngcut_adlib_bank_timbres(const WebBank* web) {
  return static_cast<uint32_t>(web->bank.size());
}

// The chip the bank plays on unless one is asked for: 2 or 3.
EMSCRIPTEN_KEEPALIVE int sngcut_adlib_bank_chip(const WebBank* web) {
  return chip_for(*web, 0) == adlib::Chip::kOpl3 ? 3 : 2;
}

// A song's FORM data played through the driver on `opl` (2, 3, or 0 for the bank's chip), an
// endless loop `endless_plays` times, ended at `last_tick` at the latest (the longest a render
// lasts).
EMSCRIPTEN_KEEPALIVE WebPlay* sngcut_adlib_play(const WebBank* web, const uint8_t* form_data,
                                                uint32_t size, int opl, int endless_plays,
                                                double last_tick) {
  auto* played = new WebPlay;
  PackedWrites writes(&played->writes);
  const adlib::Chip chip = chip_for(*web, opl);
  const adlib::OplPlay play =
      adlib::play_song(form_data, size, web->bank, chip, static_cast<uint8_t>(endless_plays),
                       writes, static_cast<uint64_t>(last_tick));
  played->summary = summary_json(play, chip);
  return played;
}

// The writes, two numbers each, and how many numbers.
EMSCRIPTEN_KEEPALIVE const uint32_t* sngcut_adlib_writes(const WebPlay* played) {
  return played->writes.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_adlib_writes_size(const WebPlay* played) {
  return static_cast<uint32_t>(played->writes.size());
}

// {playable, chip, end_tick, lists_timbres, missing: [[patch, bank]], used: [[patch, bank]]}.
EMSCRIPTEN_KEEPALIVE const char* sngcut_adlib_summary(const WebPlay* played) {
  return played->summary.c_str();
}

EMSCRIPTEN_KEEPALIVE void sngcut_adlib_play_delete(WebPlay* played) {
  delete played;
}

// The VGM file of the song (what --audio=vgm writes, with its --max-length and --fade), for
// sngcut_bytes_*; null where the song holds nothing to play. Its tag names song `index` of the
// file `file_name` in `album` at `position` with `length` bytes, as the command line's does. An
// endless loop is played once, with the loop point set.
EMSCRIPTEN_KEEPALIVE std::vector<uint8_t>* sngcut_adlib_vgm(
    const WebBank* web, const uint8_t* form_data, uint32_t size, int opl, const char* album,
    const char* file_name, uint32_t index, double position, double length, uint32_t max_seconds,
    uint32_t fade_seconds) {
  const adlib::Chip chip = chip_for(*web, opl);
  const SongTags tags = song_tags(album, file_name, index, 0, static_cast<int64_t>(position),
                                  static_cast<int64_t>(length));
  adlib::VgmSongSettings settings;
  settings.longest_tick = uint64_t{max_seconds} * 120;
  settings.fade_ticks = uint64_t{fade_seconds} * 120;
  settings.tags =
      adlib::vgm_tags(tags.title, tags.album, tags.comment, chip, "sngcut " SNGCUT_VERSION);
  adlib::VgmBytes vgm;
  const adlib::VgmSong song =
      adlib::write_vgm_song(form_data, size, web->bank, chip, settings, vgm);
  if (!song.play.playable) return nullptr;
  return new std::vector<uint8_t>(std::move(vgm.bytes));
}

}  // extern "C"
