// The songs of the other formats: their measure from their headers, and the scanners finding
// them among other bytes, back to back, cut short and with lying lengths, in one pass with
// XMIDI's, whatever the blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/disk_source.h"
#include "fake_disk.h"
#include "find/marker.h"
#include "find/scan_choice.h"
#include "find/scanner.h"
#include "find/song_measure.h"
#include "format_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

struct Sized {
  const char* name;
  SongFormat format;
  Bytes song;
};

std::vector<Sized> every_format() {
  return {{"smf", SongFormat::kMid, fixture::smf_song(3, 40)},
          {"rmid", SongFormat::kMid, fixture::rmid_song(fixture::smf_song(1))},
          {"mus", SongFormat::kMus, fixture::mus_song(2)},
          {"hmp", SongFormat::kHmp, fixture::hmp_song(false)},
          {"hmp 013195", SongFormat::kHmp, fixture::hmp_song(true, 3)},
          {"hmi", SongFormat::kHmi, fixture::hmi_song(2)}};
}

TEST(SongMeasure, EachFormatIsMeasuredToItsLastByteWhateverFollows) {
  for (const Sized& each : every_format()) {
    Bytes followed = each.song;
    fixture::append(followed, std::string(300, 'z'));
    const Measure measure = measure_song(each.format, followed.data(), followed.size());
    EXPECT_EQ(measure.kind, Measured::kSong) << each.name;
    EXPECT_EQ(measure.length, each.song.size()) << each.name;
    EXPECT_EQ(measure.riff, std::string(each.name) == "rmid") << each.name;
  }
}

TEST(SongMeasure, ASongCutShortRunsPastTheEndOrIsNoneWhereItsHeaderIsCut) {
  for (const Sized& each : every_format()) {
    for (size_t cut = 8; cut < each.song.size(); cut += 7) {
      const Measure measure = measure_song(each.format, each.song.data(), cut);
      // A header cut short says too little for a length, but Standard MIDI's, which is
      // taken as running on; a song measured is longer than what the source holds.
      if (measure.kind == Measured::kSong) {
        EXPECT_GT(measure.length, cut) << each.name << " cut at " << cut;
      } else {
        EXPECT_EQ(measure.kind, Measured::kNoSong) << each.name << " cut at " << cut;
      }
    }
  }
}

TEST(SongMeasure, LyingHeadersEndTheSongWhereItsChunksDoOrMakeNone) {
  struct Case {
    const char* what;
    SongFormat format;
    Bytes bytes;
    Measured kind;
    uint32_t length;
  };
  Bytes more_tracks = fixture::smf_song(2);
  more_tracks[11] = 5;  // says five tracks; two follow, then other bytes
  const uint32_t two_tracks = static_cast<uint32_t>(more_tracks.size());
  fixture::append(more_tracks, std::string(64, 'q'));
  Bytes no_tracks = fixture::smf_song(1);
  no_tracks[11] = 0;
  Bytes not_a_track = fixture::smf_song(1);
  not_a_track[14] = 'X';
  Bytes wave = fixture::rmid_song(fixture::smf_song(1));
  std::copy_n("WAVE", 4, wave.begin() + 8);
  Bytes score_inside_header = fixture::mus_song(4);
  score_inside_header[6] = 10;  // the score starting inside the instrument list
  Bytes empty_score = fixture::mus_song(1);
  empty_score[4] = empty_score[5] = 0;
  Bytes hmp_no_pad = fixture::hmp_song(false);
  hmp_no_pad[20] = 1;
  Bytes hmp_short_chunk = fixture::hmp_song(false, 2);
  fixture::set_le32(hmp_short_chunk, 0x308 + 4, 4);
  Bytes hmp_second_short = fixture::hmp_song(false, 2);
  const uint32_t first_chunk = hmp_second_short[0x308 + 4] | uint32_t{hmp_second_short[0x308 + 5]}
                                                                 << 8;
  fixture::set_le32(hmp_second_short, 0x308 + first_chunk + 4, 0);
  Bytes hmi_bad_track = fixture::hmi_song(2);
  hmi_bad_track[hmi_bad_track[0x172] | hmi_bad_track[0x173] << 8] = 'X';
  const std::vector<Case> cases = {
      {"more tracks said than there are", SongFormat::kMid, more_tracks, Measured::kSong,
       two_tracks},
      {"no track", SongFormat::kMid, no_tracks, Measured::kNoSong, 0},
      {"a first chunk that is no MTrk", SongFormat::kMid, not_a_track, Measured::kNoSong, 0},
      {"a RIFF that is no RMID", SongFormat::kMid, wave, Measured::kNoSong, 0},
      {"a score inside the header", SongFormat::kMus, score_inside_header, Measured::kNoSong, 0},
      {"an empty score", SongFormat::kMus, empty_score, Measured::kNoSong, 0},
      {"an HMP signature not padded with zeros", SongFormat::kHmp, hmp_no_pad, Measured::kNoSong,
       0},
      {"an HMP chunk shorter than its header", SongFormat::kHmp, hmp_short_chunk, Measured::kNoSong,
       0},
      {"a second HMP chunk shorter than its header", SongFormat::kHmp, hmp_second_short,
       Measured::kSong, 0x308 + first_chunk},
      {"an HMI track without its signature", SongFormat::kHmi, hmi_bad_track, Measured::kNoSong, 0},
  };
  for (const Case& each : cases) {
    const Measure measure = measure_song(each.format, each.bytes.data(), each.bytes.size());
    EXPECT_EQ(measure.kind, each.kind) << each.what;
    if (each.kind == Measured::kSong) {
      EXPECT_EQ(measure.length, each.length) << each.what;
    }
  }
}

// A scanner: the sequential one (1 worker) or a parallel one, and its blocks.
struct ScanWay {
  int workers;
  size_t block_size;
};

const ScanWay kWays[] = {{1, 1},  {1, 7},  {1, 13}, {1, 64}, {1, SongScanner::kDefaultBlockSize},
                         {3, 16}, {2, 17}, {4, 23}, {8, 64}, {3, SongScanner::kDefaultBlockSize}};

struct Found {
  SongFormat format;
  int64_t at;
  uint32_t length;
  bool riff;
  Bytes bytes;
  bool cut_short;
  bool operator==(const Found& other) const {
    return format == other.format && at == other.at && length == other.length &&
           riff == other.riff && bytes == other.bytes && cut_short == other.cut_short;
  }
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{" << format_name(found.format) << " at " << found.at << ", length "
             << found.length << (found.cut_short ? ", cut short" : "") << "}";
}

class CollectingSink : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  Bytes bytes;
};

std::vector<Found> scan(const Bytes& source, const ScanWay& way, MarkerSet markers,
                        int64_t minimum = 0) {
  FakeDisk disk;
  disk.add_file("SOURCE", source);
  const OpenedFile opened = disk.open_source("SOURCE");
  EXPECT_TRUE(opened.ok());
  DiskSource reader(disk, opened.file, opened.size);
  std::unique_ptr<SongScanner> scanner;
  if (way.workers == 1) {
    scanner = std::make_unique<SequentialScanner>(reader, minimum, markers, way.block_size);
  } else {
    if (!parallel_scan_built()) return scan(source, {1, way.block_size}, markers, minimum);
    ScanSettings settings;
    settings.minimum_length = minimum;
    settings.markers = markers;
    settings.tuning.block_size = way.block_size;
    scanner = start_parallel_scanner(reader, opened.size, settings, way.workers);
  }
  std::vector<Found> found;
  Song song;
  while (scanner->next(&song) == ScanResult::kFound) {
    CollectingSink sink;
    const CopyResult copied = scanner->copy(song, sink);
    found.push_back({song.format, song.data_offset(), song.form_length, song.riff, sink.bytes,
                     copied.cut_short});
  }
  return found;
}

// A source of every format's song among random bytes, back to back and apart, with XMIDI's,
// and what a scan for all of them finds.
struct Hidden {
  Bytes source;
  std::vector<Found> songs;
};

Hidden every_format_hidden() {
  fixture::Blob blob(11);
  std::vector<Found> songs;
  const auto hide = [&](SongFormat format, const Bytes& song, bool riff = false) {
    songs.push_back({format, static_cast<int64_t>(blob.data().size()),
                     static_cast<uint32_t>(song.size()), riff, song, false});
    blob.bytes(song);
  };
  blob.filler(100);
  for (const Sized& each : every_format()) {
    hide(each.format, each.song, std::string(each.name) == "rmid");
    blob.filler(37);
  }
  // Back to back, an XMIDI song among them.
  hide(SongFormat::kMus, fixture::mus_song(1));
  const Bytes xmidi = fixture::song({});
  songs.push_back({SongFormat::kXmi, static_cast<int64_t>(blob.data().size()) + 8,
                   static_cast<uint32_t>(xmidi.size() - 8), false, fixture::form_data(xmidi),
                   false});
  blob.song(xmidi);
  hide(SongFormat::kMid, fixture::smf_song(1));
  hide(SongFormat::kHmi, fixture::hmi_song(1));
  blob.filler(50);
  return {blob.data(), songs};
}

TEST(FormatsScan, FindsEveryFormatInOnePassWhateverTheBlocks) {
  const Hidden hidden = every_format_hidden();
  for (const ScanWay& way : kWays) {
    EXPECT_EQ(scan(hidden.source, way, marker_set_for(false, kAllFormats)), hidden.songs)
        << way.workers << " workers, blocks of " << way.block_size;
  }
}

TEST(FormatsScan, FindsOnlyTheFormatsAskedFor) {
  const Hidden hidden = every_format_hidden();
  for (const FormatSet formats :
       {FormatSet{kXmiOnly}, format_bit(SongFormat::kMus),
        FormatSet(format_bit(SongFormat::kMid) | format_bit(SongFormat::kHmp)),
        format_bit(SongFormat::kHmi)}) {
    std::vector<Found> expected;
    for (const Found& song : hidden.songs) {
      if ((formats & format_bit(song.format)) != 0) expected.push_back(song);
    }
    for (const ScanWay& way : kWays) {
      EXPECT_EQ(scan(hidden.source, way, marker_set_for(false, formats)), expected)
          << int{formats} << ", " << way.workers << " workers, blocks of " << way.block_size;
    }
  }
}

TEST(FormatsScan, ASongCutByTheSourcesEndIsCopiedAsFarAsItGoes) {
  for (const Sized& each : every_format()) {
    Bytes source(20, 'a');
    fixture::append(source, each.song);
    source.resize(source.size() - 5);
    for (const ScanWay& way : kWays) {
      const std::vector<Found> found = scan(source, way, marker_set_for(false, kAllFormats));
      ASSERT_EQ(found.size(), 1u) << each.name;
      EXPECT_EQ(found[0].at, 20);
      EXPECT_TRUE(found[0].cut_short) << each.name;
      EXPECT_EQ(found[0].bytes, Bytes(source.begin() + 20, source.end())) << each.name;
    }
  }
}

TEST(FormatsScan, ASignatureThatIsNoSongHidesNoSongInItsBytes) {
  // "MUS" 0x1A whose header is the next score's signature, which makes no sense: the score a
  // signature on, within its eight bytes, is found all the same.
  Bytes source = {'M', 'U', 'S', 0x1A};
  const Bytes song = fixture::mus_song(1);
  fixture::append(source, song);
  for (const ScanWay& way : kWays) {
    const std::vector<Found> found = scan(source, way, marker_set_for(false, kAllFormats));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at, 4) << way.workers << " workers, blocks of " << way.block_size;
    EXPECT_EQ(found[0].length, song.size());
  }
}

TEST(FormatsScan, TheMinimumHoldsBackShortSongsOfEveryFormat) {
  const Hidden hidden = every_format_hidden();
  const int64_t minimum = 200;
  std::vector<Found> expected;
  for (const Found& song : hidden.songs) {
    if (song.length > minimum) expected.push_back(song);
  }
  ASSERT_LT(expected.size(), hidden.songs.size());
  for (const ScanWay& way : kWays) {
    EXPECT_EQ(scan(hidden.source, way, marker_set_for(false, kAllFormats), minimum), expected);
  }
}

}  // namespace

}  // namespace sngcut

namespace sngcut {

namespace {

TEST(FormatsScan, EverySearchTheCpuRunsFindsTheSameSignatures) {
  // Signatures at every offset from a chunk's start, among bytes that share their first or
  // fourth bytes, and each with its top bit set, which no signature has.
  Bytes source;
  const std::vector<std::string> signatures = {"XMIDTIMB",    std::string("MThd\0\0\0\6", 8),
                                               "MUS\x1a....", "RIFF....",
                                               "HMIMIDIP",    "HMI-MIDI"};
  for (size_t i = 0; i < 300; ++i) {
    const std::string& signature = signatures[i % signatures.size()];
    fixture::append(source, std::string(i % 67, static_cast<char>("XMRH\xd8\xcd"[i % 6])));
    Bytes twisted(signature.begin(), signature.end());
    twisted[i % 4 == 0 ? 0 : 3] |= (i % 5 == 0) ? 0x80 : 0;
    fixture::append(source, twisted);
  }
  const MarkerSet markers = marker_set_for(false, kAllFormats);
  std::vector<size_t> expected;
  for (size_t at = 0; at + kMarkerSize <= source.size(); ++at) {
    if (signature_at(source.data() + at, markers) != kNoSignature) expected.push_back(at);
  }
  ASSERT_GT(expected.size(), 200u);
  for (const MarkerSearch& search : available_marker_searches(markers)) {
    std::vector<size_t> found;
    MarkerFinder finder(source.data(), source.size(), search);
    finder.visit_signatures(0, [&](size_t at, SongFormat) {
      found.push_back(at);
      return static_cast<uint64_t>(at + 1);
    });
    EXPECT_EQ(found, expected) << search.name;
  }
}

}  // namespace

}  // namespace sngcut

#include "find/stream_scanner.h"

namespace sngcut {

namespace {

// The page's scan over slices finds what the sequential scanner finds, songs and bytes, songs
// cut short by the end included, whatever the slices' size.
TEST(FormatsScan, TheScanInSlicesFindsWhatTheScannersFind) {
  Hidden hidden = every_format_hidden();
  Bytes cut = hidden.source;
  fixture::append(cut, fixture::hmp_song(false));
  cut.resize(cut.size() - 100);
  for (const Bytes& source : {hidden.source, cut}) {
    const std::vector<Found> expected =
        scan(source, {1, SongScanner::kDefaultBlockSize}, marker_set_for(false, kAllFormats));
    for (const size_t slice : {size_t{1}, size_t{5}, size_t{64}, size_t{1000}, source.size()}) {
      std::vector<Found> found;
      StreamScanner scan_in_slices(
          0, marker_set_for(false, kAllFormats),
          [&](const StreamSong& song, const uint8_t* data, size_t size) {
            found.push_back({song.song.format, song.song.data_offset(), song.song.form_length,
                             song.song.riff, Bytes(data, data + size), song.truncated});
          });
      for (size_t at = 0; at < source.size(); at += slice) {
        const size_t size = std::min(slice, source.size() - at);
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), size,
                    scan_in_slices.slice_buffer(size));
        scan_in_slices.push();
      }
      scan_in_slices.finish();
      EXPECT_EQ(found, expected) << "slices of " << slice;
    }
  }
}

}  // namespace

}  // namespace sngcut
