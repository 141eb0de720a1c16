// The library's face: the public calls, each a few lines over the scanners, the song details
// and the MIDI conversion that the command line uses too.
#include <algorithm>
#include <cstring>
#include <memory>

#include "describe/json_line.h"
#include "describe/song_json.h"
#include "find/byte_sink.h"
#include "find/scan_choice.h"
#include "find/song.h"
#include "midi/song_details.h"
#include "midi/xmidi_to_smf.h"
#include "sngcut/sngcut.h"
#include "songfile/xmi_header.h"

namespace sngcut {
namespace {

// Bytes in memory as a source, which workers can read at any offset.
class MemoryReader : public Reader {
 public:
  // Borrows the caller's bytes without copying them, so they must outlive the reader.
  MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t read(uint8_t* data, size_t size, int* error) override {
    // A sequential read is a read_at at the reader's own position, which then moves by the count
    // actually copied; at the end that count is 0.
    const int64_t count = read_at(data, size, static_cast<int64_t>(read_), error);
    read_ += static_cast<size_t>(count);
    return count;
  }
  int64_t size_for_read_at() override { return static_cast<int64_t>(size_); }
  int64_t read_at(uint8_t* data, size_t size, int64_t offset, int*) override {
    // An offset past the end is pulled back to the end, so the subtraction below can't wrap. With
    // 10 bytes, a read of 4 at offset 8 copies 2, and one at offset 12 copies none.
    const size_t from = std::min(static_cast<size_t>(offset), size_);
    const size_t count = std::min(size, size_ - from);
    if (count > 0) std::memcpy(data, data_ + from, count);
    return static_cast<int64_t>(count);
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
  // Moved by read() alone. read_at() changes no member, so calls from several threads don't
  // disturb each other.
  size_t read_ = 0;
};

class Collector : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

ScanSettings settings_of(const FindOptions& options) {
  return scan_settings_for(options.minimum_length, options.all, options.threads);
}

// The truncated flag is passed in because it is known only once the song has been copied.
FoundSong found_song(const Song& song, bool truncated) {
  const ReportFigures figures = report_figures(song);
  FoundSong found;
  found.position = figures.position;
  found.length = figures.length;
  found.form_offset = song.form_offset;
  found.form_length = song.form_length;
  found.truncated = truncated;
  return found;
}

}  // namespace

FindResult find_songs(const uint8_t* data, size_t size, const FindOptions& options) {
  MemoryReader reader(data, size);
  return find_songs(reader, options);
}

FindResult find_songs(Reader& reader, const FindOptions& options, const SongVisitor& visit) {
  const std::unique_ptr<SongScanner> scanner = make_scanner(reader, settings_of(options));
  FindResult result;
  // Returns a copy of the result with the songs found before the failure still in it.
  const auto read_failed = [&] {
    result.error = FindError::kReadFailed;
    result.read_error = scanner->read_error();
    return result;
  };
  for (;;) {
    Song song;
    switch (scanner->next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        return result;
      case ScanResult::kReadError:
        return read_failed();
    }
    // Read through even where no one wants the bytes, to learn whether the song is whole.
    Collector form_data;
    ByteSinks sinks;
    // Without a visitor the list of sinks stays empty: the copy still reads the song, but nothing
    // is kept in memory.
    if (visit) sinks.add(&form_data);
    const CopyResult copied = scanner->copy(song, sinks);
    // A song whose copy fails is left out of the result, while one cut short is kept and marked
    // truncated.
    if (copied.failure != ScanFailure::kNone) return read_failed();
    result.songs.push_back(found_song(song, copied.cut_short));
    // The song is stored first, so the one at which the visitor stops is in the result too. The
    // bytes passed last only until the end of this turn of the loop.
    if (visit && !visit(result.songs.back(), form_data.bytes)) {
      result.error = FindError::kStopped;
      return result;
    }
  }
}

std::string describe_song(const FoundSong& song, const uint8_t* form_data, size_t size) {
  JsonLine line;
  add_song_fields(line, Song{song.form_offset, song.form_length});
  line.field("truncated", song.truncated);
  add_details_fields(line, song_details(form_data, size, song.form_length));
  return line.object();
}

std::vector<uint8_t> xmi_file(const FoundSong& song, const uint8_t* form_data, size_t size) {
  const auto header = xmi_header(song.form_length);
  // The pad follows the song's declared length, not the bytes given, and a truncated song gets
  // none since its end is missing.
  const bool pad = !song.truncated && needs_pad(song.form_length);
  std::vector<uint8_t> file(header.size() + size + (pad ? 1 : 0), 0);  // the pad byte is 0
  std::copy(header.begin(), header.end(), file.begin());
  if (size > 0) std::memcpy(file.data() + header.size(), form_data, size);
  return file;
}

bool to_midi(const uint8_t* form_data, size_t size, const MidiOptions& options,
             std::vector<uint8_t>* smf) {
  MidiConversion conversion;
  if (options.instruments == MidiOptions::Instruments::kGeneralMidi) {
    conversion.instruments = Mt32Conversion::to_general_midi;
  } else if (options.instruments == MidiOptions::Instruments::kRolandGs) {
    conversion.instruments = Mt32Conversion::to_roland_gs;
  }
  // Clamped before it is narrowed: 300 becomes 127, where a bare cast would give 44, and -1
  // becomes 0 rather than 255.
  conversion.loops = static_cast<uint8_t>(std::clamp(options.loops, 0, 127));
  std::optional<std::vector<uint8_t>> file = xmidi_to_smf(form_data, size, conversion);
  // A failed conversion leaves the caller's vector as it was.
  if (!file) return false;
  *smf = std::move(*file);
  return true;
}

}  // namespace sngcut
