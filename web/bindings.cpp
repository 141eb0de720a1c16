// The page's way into the core: plain C functions over a scan handle and byte buffers, called
// from JavaScript (web/src/core.js). Everything the page shows or writes comes from here, so it
// is what the command line shows and writes: the pass rule, the --json fields, the .xmi header,
// the names, the MIDI file of --midi --gm.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_rules/zip_layout.h"
#include "describe/song_record.h"
#include "find/scan_choice.h"
#include "find/stream_scanner.h"
#include "midi/loop_plays.h"
#include "midi/other_to_smf.h"
#include "midi/song_details.h"
#include "midi/xmidi_to_smf.h"
#include "songfile/output_name.h"
#include "songfile/xmi_header.h"

namespace sngcut {
namespace {

// One source being read: its scan, and each song's JSON once its bytes are in.
struct WebScan {
  std::string source;
  std::string folder;
  std::string named_after;  // what its songs' files are named after: the source, or less ".gz"
  std::vector<std::string> records;
  std::optional<std::string> archive;  // an archive's member: the archive as picked
  std::optional<std::string> member;   // and the member's path in it
  bool keep = false;                   // each song's FORM data kept (a member read from a stream)
  std::vector<std::vector<uint8_t>> kept;
  std::unique_ptr<StreamScanner> scan;
  std::string text;           // the last string handed out
  bool tells_format = false;  // other formats are looked for: each record says its format
  // A file's own bytes (those of no member, none of its compressed stream): the ranges taken
  // are passed over, and its songs numbered on from `numbered` (a compressed stream's own bytes
  // share its songs' names).
  std::vector<ByteRange> skipped;
  bool own = false;
  uint64_t numbered = 0;
};

// The page's read of the file being looked at (web/src/own_bytes.js): `size` bytes at `offset`
// into `data`, the count read or -1. Synchronous: a worker reads a Blob so.
EM_JS(double, page_read_at, (uint8_t * data, uint32_t size, double offset),
      { return Module.readAt(data, size, offset); });

const ReadAt page_read = [](uint8_t* data, size_t size, int64_t offset) {
  return static_cast<int64_t>(
      page_read_at(data, static_cast<uint32_t>(size), static_cast<double>(offset)));
};

std::string song_file_name(const WebScan& web, uint64_t index, const char* extension) {
  return output_name(NameRule{web.named_after, web.folder, "/"}, index, extension);
}

// The song files' extension: .xmi, or the format's as found (.rmi for an RMID file).
const char* song_extension(const Song& song) {
  static const std::string kExtensions[] = {".xmi", ".mid", ".mus", ".hmp", ".hmi"};
  return song.riff ? ".rmi" : kExtensions[static_cast<int>(song.format)].c_str();
}

// The MIDI file of a song of another format than XMIDI, by its signature (the bytes the page
// hands over begin with it, as an XMIDI song's FORM data begins with "XMID"); none for XMIDI.
std::optional<std::vector<uint8_t>> other_format_smf(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "MThd", 4) == 0)
    return std::vector<uint8_t>(data, data + size);
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return rmid_smf(data, size);
  if (size >= 4 && std::memcmp(data, "MUS\x1a", 4) == 0) return mus_to_smf(data, size);
  if (size >= 8 && std::memcmp(data, "HMIMIDIP", 8) == 0) return hmp_to_smf(data, size);
  if (size >= 8 && std::memcmp(data, "HMI-MIDI", 8) == 0) return hmi_to_smf(data, size);
  return std::nullopt;
}

bool is_other_format(const uint8_t* data, size_t size) {
  return size < 4 || std::memcmp(data, "XMID", 4) != 0;
}

// What the page's .mid files are: --midi --gm.
MidiConversion page_conversion() {
  MidiConversion conversion;
  conversion.instruments = Mt32Conversion::to_general_midi;
  return conversion;
}

}  // namespace
}  // namespace sngcut

// The calls keep C names for JavaScript; what they call is the library's.
using namespace sngcut;

extern "C" {

void sngcut_scan_formats(WebScan* web, int32_t minimum, int all, int formats);

// A scan of the source named `source` (its path as the page shows it), whose song files are
// named into `folder`, for songs longer than `minimum`; `all` is --all.
EMSCRIPTEN_KEEPALIVE WebScan* sngcut_scan_new(const char* source, const char* folder,
                                              int32_t minimum, int all) {
  auto* web =
      new WebScan{source, folder, source, {}, {}, {}, false, {}, nullptr, {}, false, {}, false, 0};
  sngcut_scan_formats(web, minimum, all, kXmiOnly);
  return web;
}

// The scan looks for songs of `formats` (bits by format: 1 XMIDI, 2 Standard MIDI, 4 MUS, 8 HMP,
// 16 HMI; --formats), with `minimum` and `all` as sngcut_scan_new takes them: before its first
// slice.
EMSCRIPTEN_KEEPALIVE void sngcut_scan_formats(WebScan* web, int32_t minimum, int all, int formats) {
  const FormatSet set = static_cast<FormatSet>(formats & kAllFormats);
  web->tells_format = set != kXmiOnly;
  web->scan = std::make_unique<StreamScanner>(
      minimum, marker_set_for(all != 0, set == 0 ? kXmiOnly : set),
      [web](const StreamSong& given, const uint8_t* data, size_t size) {
        StreamSong found = given;
        if (web->own) {
          if (in_ranges(web->skipped, found.song.form_offset)) return;
          found.index = web->numbered++;
        }
        SongRecord record;
        record.source = web->source;
        record.index = found.index;
        record.song = found.song;
        record.truncated = found.truncated;
        record.archive = web->archive;
        record.member = web->member;
        record.tells_format = web->tells_format;
        record.file = song_file_name(*web, found.index, song_extension(found.song));
        if (web->keep) web->kept.emplace_back(data, data + size);
        if (found.song.format != SongFormat::kXmi) {
          if (!found.too_large && other_format_smf(data, size)) {
            record.midi_file = found.song.format == SongFormat::kMid && !found.song.riff
                                   ? *record.file
                                   : song_file_name(*web, found.index, ".mid");
          }
        } else if (!found.too_large) {
          record.details = song_details(data, size, found.song.form_length);
          if (record.details->playable) {
            record.midi_file = song_file_name(*web, found.index, ".mid");
          }
        }
        web->records.push_back(json_record(record));
      });
}

// The songs the scan met that were not longer than the minimum: what it held back.
EMSCRIPTEN_KEEPALIVE double sngcut_scan_held_back(const WebScan* web) {
  return static_cast<double>(web->scan->held_back());
}

// The scan's source is `member` of `archive` (for the JSON; null for neither), its songs' files
// named after `named_after` (a compressed file's name less its suffix; null: the source);
// `keep` keeps each song's FORM data for sngcut_scan_kept_*, where the page has no slice of a
// File to cut the song from (a member decompressed).
EMSCRIPTEN_KEEPALIVE void sngcut_scan_member(WebScan* web, const char* archive, const char* member,
                                             const char* named_after, int keep) {
  if (archive) web->archive = archive;
  if (member) web->member = member;
  if (named_after) web->named_after = named_after;
  web->keep = keep != 0;
}

// The scan is of a file's own bytes: its songs numbered from `first`, those whose FORM lies in a
// range given by sngcut_scan_skip or sngcut_scan_zip_skips passed over.
EMSCRIPTEN_KEEPALIVE void sngcut_scan_own(WebScan* web, double first) {
  web->own = true;
  web->numbered = static_cast<uint64_t>(first);
}

EMSCRIPTEN_KEEPALIVE void sngcut_scan_skip(WebScan* web, double begin, double end) {
  web->skipped.push_back({static_cast<int64_t>(begin), static_cast<int64_t>(end)});
}

// The ranges a ZIP of `size` bytes (read through Module.readAt) gives its members, as those to
// pass over; whether its directory could be followed.
EMSCRIPTEN_KEEPALIVE int sngcut_scan_zip_skips(WebScan* web, double size) {
  return zip_member_ranges(page_read, static_cast<int64_t>(size), &web->skipped) ? 1 : 0;
}

// Whether a file of `size` bytes has room for a song outside the ranges passed over, and a
// song's start there: only then is its own search worth a read of the whole file.
EMSCRIPTEN_KEEPALIVE int sngcut_scan_own_worth(WebScan* web, double size) {
  std::vector<ByteRange>& ranges = web->skipped;
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  const auto bytes = static_cast<int64_t>(size);
  return has_bytes_outside(ranges, bytes) && form_outside(page_read, ranges, bytes) ? 1 : 0;
}

// Whether the file of `size` bytes read through Module.readAt is a ZIP by its end record and
// directory, wherever it starts (a self-extractor's program in front).
EMSCRIPTEN_KEEPALIVE int sngcut_zip_found(double size) {
  std::vector<ByteRange> ranges;
  return zip_member_ranges(page_read, static_cast<int64_t>(size), &ranges) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* sngcut_scan_kept_data(const WebScan* web, uint32_t index) {
  return web->kept.at(index).data();
}
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_scan_kept_size(const WebScan* web, uint32_t index) {
  return static_cast<uint32_t>(web->kept.at(index).size());
}

EMSCRIPTEN_KEEPALIVE void sngcut_scan_delete(WebScan* web) {
  delete web;
}

// Where JavaScript puts the next `size` bytes of the source, then calls sngcut_scan_push.
EMSCRIPTEN_KEEPALIVE uint8_t* sngcut_scan_slice(WebScan* web, uint32_t size) {
  return web->scan->slice_buffer(size);
}

EMSCRIPTEN_KEEPALIVE void sngcut_scan_push(WebScan* web) {
  web->scan->push();
}

EMSCRIPTEN_KEEPALIVE void sngcut_scan_finish(WebScan* web) {
  web->scan->finish();
}

// The songs whose bytes are all in so far.
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_scan_records(const WebScan* web) {
  return static_cast<uint32_t>(web->records.size());
}

// Song `index`'s --json line, valid until the next call on the scan.
EMSCRIPTEN_KEEPALIVE const char* sngcut_scan_record(WebScan* web, uint32_t index) {
  web->text = web->records.at(index);
  return web->text.c_str();
}

// The 42 bytes in front of the FORM data of a song `form_length` bytes long, into `out`.
EMSCRIPTEN_KEEPALIVE void sngcut_xmi_header(uint32_t form_length, uint8_t* out) {
  const auto header = xmi_header(form_length);
  std::copy(header.begin(), header.end(), out);
}

EMSCRIPTEN_KEEPALIVE int sngcut_needs_pad(uint32_t form_length) {
  return needs_pad(form_length) ? 1 : 0;
}

// The MIDI file of a song's FORM data (as far as the source holds it), for sngcut_bytes_*; null
// where it holds nothing to play.
EMSCRIPTEN_KEEPALIVE std::vector<uint8_t>* sngcut_midi(const uint8_t* form_data, uint32_t size) {
  std::optional<std::vector<uint8_t>> smf = is_other_format(form_data, size)
                                                ? other_format_smf(form_data, size)
                                                : xmidi_to_smf(form_data, size, page_conversion());
  return smf ? new std::vector<uint8_t>(std::move(*smf)) : nullptr;
}

// The MIDI file the page plays and renders a song from, as --audio's render plays it: --midi
// --gm with an endless loop played `passes` times (2 where 0) and on through a fade of
// `fade_seconds` (midi/loop_plays), for sngcut_bytes_*; null where it holds nothing to play.
// `ticks` gets its End of Track and where those passes end (-1 where there is no endless loop),
// in ticks of 1/120 s: where the page's fade begins, as --audio's does.
EMSCRIPTEN_KEEPALIVE std::vector<uint8_t>* sngcut_midi_heard(const uint8_t* form_data,
                                                             uint32_t size, uint32_t passes,
                                                             int32_t fade_seconds, double* ticks) {
  if (is_other_format(form_data, size)) {
    // No loop of its own: played as it is, to its last event.
    std::optional<std::vector<uint8_t>> smf = other_format_smf(form_data, size);
    const std::optional<uint64_t> end =
        smf ? smf_end_ticks(smf->data(), smf->size()) : std::nullopt;
    if (!end) return nullptr;
    ticks[0] = static_cast<double>(*end);
    ticks[1] = -1;
    return new std::vector<uint8_t>(std::move(*smf));
  }
  const std::optional<LoopPlays> heard = plan_loop_plays(
      [&](const MidiConversion& conversion) { return plan_smf(form_data, size, conversion); },
      static_cast<uint8_t>(passes), fade_seconds);
  if (!heard) return nullptr;
  ticks[0] = static_cast<double>(heard->plan.end_ticks);
  ticks[1] = heard->passes_end ? static_cast<double>(*heard->passes_end) : -1;
  return new std::vector<uint8_t>(smf_file(heard->plan));
}

EMSCRIPTEN_KEEPALIVE const uint8_t* sngcut_bytes_data(const std::vector<uint8_t>* bytes) {
  return bytes->data();
}
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_bytes_size(const std::vector<uint8_t>* bytes) {
  return static_cast<uint32_t>(bytes->size());
}
EMSCRIPTEN_KEEPALIVE void sngcut_bytes_delete(std::vector<uint8_t>* bytes) {
  delete bytes;
}

}  // extern "C"
