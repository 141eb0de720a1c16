// Tests of the search passes and the song copy, over sources cut into blocks of many sizes, by
// the sequential scanner and by the parallel one.
#include "find/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/disk_source.h"
#include "fake_disk.h"
#include "find/marker.h"
#include "find/scan_choice.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// A scanner: the sequential one (1 worker) or a parallel one, and its blocks.
struct ScanWay {
  int workers;
  size_t block_size;
};
std::ostream& operator<<(std::ostream& out, const ScanWay& way) {
  return out << way.workers << " workers, blocks of " << way.block_size;
}

// Block sizes that put markers and length fields across block edges, and the tool's own; the
// parallel scanner's smallest blocks, and odd ones.
const ScanWay kWays[] = {{1, 1},  {1, 2},
                         {1, 3},  {1, 7},
                         {1, 8},  {1, 13},
                         {1, 64}, {1, SongScanner::kDefaultBlockSize},
                         {3, 16}, {2, 17},
                         {4, 19}, {3, 23},
                         {8, 64}, {3, SongScanner::kDefaultBlockSize}};

// The ways of `all` this build has: none of the parallel ones where it has no threads.
std::vector<ScanWay> built(const std::vector<ScanWay>& all) {
  std::vector<ScanWay> ways;
  for (const ScanWay& way : all) {
    if (way.workers == 1 || parallel_scan_built()) ways.push_back(way);
  }
  return ways;
}

// A minimum that lets songs of length 0 through.
constexpr int64_t kEverySong = -1;

struct Found {
  int64_t marker;
  uint32_t length;
  bool operator==(const Found& other) const {
    return marker == other.marker && length == other.length;
  }
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{marker " << found.marker << ", length " << found.length << "}";
}

// Puts `source` on the disk and opens it.
FileHandle open_source(FakeDisk& disk, const Bytes& source) {
  disk.add_file("SOURCE", source);
  const OpenedFile opened = disk.open_source("SOURCE");
  EXPECT_TRUE(opened.ok());
  return opened.file;
}

// A scanner and the reader it reads the disk through.
struct TestScanner {
  std::unique_ptr<DiskSource> reader;
  std::unique_ptr<SongScanner> scanner;
  SongScanner* operator->() const { return scanner.get(); }
  SongScanner& operator*() const { return *scanner; }
};

// The scanner `way` of `source`, put on the disk.
TestScanner scanner_of(FakeDisk& disk, const Bytes& source, int64_t minimum, const ScanWay& way,
                       MarkerSet markers = MarkerSet::kTimbFirst) {
  const int64_t size = static_cast<int64_t>(source.size());
  TestScanner made{std::make_unique<DiskSource>(disk, open_source(disk, source), size), nullptr};
  if (way.workers == 1) {
    made.scanner =
        std::make_unique<SequentialScanner>(*made.reader, minimum, markers, way.block_size);
  } else {
    ScanSettings settings;
    settings.minimum_length = minimum;
    settings.markers = markers;
    settings.tuning.block_size = way.block_size;
    made.scanner = start_parallel_scanner(*made.reader, size, settings, way.workers);
    EXPECT_NE(made.scanner, nullptr) << way;
  }
  return made;
}

class CollectingSink : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  Bytes bytes;
};

// Every song of `source`; when `copies` is given, each song's copied bytes too.
std::vector<Found> scan(const Bytes& source, const ScanWay& way,
                        std::vector<Bytes>* copies = nullptr,
                        std::vector<CopyResult>* results = nullptr,
                        MarkerSet markers = MarkerSet::kTimbFirst) {
  FakeDisk disk;
  const TestScanner chosen = scanner_of(disk, source, kEverySong, way, markers);
  SongScanner& scanner = *chosen;
  std::vector<Found> found;
  Song song;
  ScanResult result;
  while ((result = scanner.next(&song)) == ScanResult::kFound) {
    found.push_back({song.data_offset(), song.form_length});
    if (copies != nullptr) {
      CollectingSink sink;
      const CopyResult copied = scanner.copy(song, sink);
      copies->push_back(sink.bytes);
      if (results != nullptr) results->push_back(copied);
    }
  }
  EXPECT_EQ(result, ScanResult::kEnd);
  return found;
}

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) fixture::append(out, part);
  return out;
}

Bytes length_field(uint32_t length) {
  Bytes out;
  fixture::put_be32(out, length);
  return out;
}

struct ScanCase {
  const char* name;
  Bytes source;
  std::vector<Found> expected;
};

TEST(SongScanner, FindsTheSongsOfEachSource) {
  const Bytes marker = text(kMarker);
  const Bytes song300 = fixture::song_of_length(300);
  const Bytes big = fixture::song_of_length(70000);
  Bytes worked(100, 'a');  // "FORM" at 100, length 256, marker at 108
  fixture::append(worked, fixture::bare_marker(256));
  worked.resize(400, 'a');

  const ScanCase cases[] = {
      {"empty source", {}, {}},
      {"no marker", Bytes(500, 0x00), {}},
      {"the worked example", worked, {{108, 256}}},
      {"extra X in front",
       concat({text("FORM"), length_field(20), text("X"), marker, Bytes(30)}),
       {{9, 0x1458}}},  // the length's last byte is the extra X
      {"low length byte 0x58",
       concat({text("FORM"), length_field(0x0158), marker, Bytes(400)}),
       {{8, 0x0158}}},
      {"X M X then the marker",
       concat({Bytes(6, 1), text("XMX"), Bytes(marker.begin() + 1, marker.end()), Bytes(20)}),
       {{8, 0x0101584D}}},
      {"partial marker at the end",
       concat({Bytes(10, 1), Bytes(marker.begin(), marker.begin() + 5)}),
       {}},
      {"lower case", concat({Bytes(10, 1), text("xmidtimb"), Bytes(10)}), {}},
      {"0xFF bytes, also right in front",
       concat({Bytes(10, 0xFF), marker, Bytes(3)}),
       {{10, 0xFFFFFFFF}}},
      {"back to back", concat({song300, song300, song300}), {{8, 300}, {316, 300}, {624, 300}}},
      {"marker at P < 4 is no song",
       concat({text("FOR"), marker, fixture::bare_marker(9), Bytes(9)}),
       {{19, 9}}},
      {"marker at P = 4", concat({length_field(12), marker, Bytes(4)}), {{4, 12}}},
      {"L = 0 resumes after the marker",
       concat({fixture::bare_marker(0), fixture::bare_marker(10), Bytes(10)}),
       {{8, 0}, {24, 10}}},
      {"L = 1 resumes after the marker",
       concat({fixture::bare_marker(1), fixture::bare_marker(10), Bytes(10)}),
       {{8, 1}, {24, 10}}},
      {"L = 5 resumes inside the marker",
       concat({fixture::bare_marker(5), text("XMIDTIMB")}),
       {{8, 5}, {16, 0x54494D42}}},  // "TIMB" read as a length
      {"a marker inside a song is not a song",
       concat({fixture::bare_marker(40), Bytes(10), fixture::bare_marker(3), Bytes(40)}),
       {{8, 40}}},
      {"full 32-bit length",
       concat({text("FORM"), length_field(0x00010010), marker, Bytes(16)}),
       {{8, 0x00010010}}},
      {"song over 64 KiB", concat({Bytes(33, 2), big, big}), {{41, 70000}, {70049, 70000}}},
      {"song cut short by the end",
       concat({Bytes(3, 2), Bytes(song300.begin(), song300.begin() + 100)}),
       {{11, 300}}},
  };
  for (const ScanCase& c : cases) {
    for (const ScanWay& way : built({std::begin(kWays), std::end(kWays)})) {
      EXPECT_EQ(scan(c.source, way), c.expected) << c.name << ", " << way;
    }
  }
}

// With every first chunk, songs that begin with EVNT or RBRN are found in turn with the TIMB ones
// and bounded the same way; without, they are bytes like any others.
TEST(SongScanner, FindsSongsOfEveryFirstChunkOnlyWhenAskedTo) {
  fixture::SongSpec evnt_first;
  evnt_first.chunks = {"EVNT"};
  fixture::SongSpec rbrn_first;
  rbrn_first.chunks = {"RBRN", "TIMB", "EVNT"};
  const Bytes timb = fixture::song_of_length(300);
  const Bytes evnt = fixture::song(evnt_first);
  const Bytes rbrn = fixture::song(rbrn_first);
  fixture::Blob blob;
  blob.filler(70).song(evnt).filler(3).song(timb).song(rbrn).text("XMIDCAT XMIDFORM");
  // A bare EVNT marker whose length covers a TIMB one.
  const int64_t tail = static_cast<int64_t>(blob.data().size()) + 8;
  blob.bytes(fixture::bare_marker(40, "EVNT")).filler(10).bytes(fixture::bare_marker(3)).filler(30);
  const std::vector<int64_t>& at = blob.markers();

  for (const ScanWay& way : built({std::begin(kWays), std::end(kWays)})) {
    std::vector<Bytes> copies;
    EXPECT_EQ(scan(blob.data(), way, &copies, nullptr, MarkerSet::kAnyFirstChunk),
              (std::vector<Found>{{at[0], static_cast<uint32_t>(evnt.size() - 8)},
                                  {at[1], 300},
                                  {at[2], static_cast<uint32_t>(rbrn.size() - 8)},
                                  {tail, 40}}))  // and the TIMB marker inside it is no song
        << way;
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0], fixture::form_data(evnt));
    EXPECT_EQ(copies[2], fixture::form_data(rbrn));
    EXPECT_EQ(scan(blob.data(), way), (std::vector<Found>{{at[1], 300}, {tail + 8 + 10 + 8, 3}}))
        << way;
  }
}

// A song too short to be written still ends its search pass at its end.
TEST(SongScanner, SkipsSongsNoLongerThanTheMinimumWhole) {
  const Bytes inner = fixture::bare_marker(500);
  Bytes source = fixture::bare_marker(100);  // a short song holding a long one's marker
  fixture::append(source, Bytes(50));
  fixture::append(source, inner);
  fixture::append(source, Bytes(600));
  fixture::append(source, fixture::song_of_length(300));
  for (const ScanWay& way : built({std::begin(kWays), std::end(kWays)})) {
    FakeDisk disk;
    const TestScanner scanner = scanner_of(disk, source, 100, way);
    Song song;
    ASSERT_EQ(scanner->next(&song), ScanResult::kFound);
    EXPECT_EQ(song.form_length, 300u) << way;
    EXPECT_EQ(scanner->next(&song), ScanResult::kEnd);
  }
}

TEST(SongScanner, CopiesTheDataOfEachSongsFormChunk) {
  const Bytes first = fixture::song_of_length(301);
  const Bytes second = fixture::song_of_length(70001, 5);
  fixture::Blob blob;
  blob.filler(1000).song(first).song(second).filler(77);
  for (const ScanWay& way : built({std::begin(kWays), std::end(kWays)})) {
    std::vector<Bytes> copies;
    std::vector<CopyResult> results;
    scan(blob.data(), way, &copies, &results);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], Bytes(first.begin() + 8, first.end())) << way;
    EXPECT_EQ(copies[1], Bytes(second.begin() + 8, second.end())) << way;
    for (const CopyResult& copied : results) {
      EXPECT_EQ(copied.failure, ScanFailure::kNone);
      EXPECT_FALSE(copied.cut_short);
    }
  }
}

TEST(SongScanner, CopiesWhatThereIsOfASongCutShort) {
  const Bytes song = fixture::song_of_length(3000);
  const Bytes source(song.begin(), song.begin() + 1234);
  for (const ScanWay& way : built({std::begin(kWays), std::end(kWays)})) {
    std::vector<Bytes> copies;
    std::vector<CopyResult> results;
    scan(source, way, &copies, &results);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], Bytes(song.begin() + 8, song.begin() + 1234)) << way;
    EXPECT_EQ(results[0].failure, ScanFailure::kNone);
    EXPECT_TRUE(results[0].cut_short);
  }
}

// Another program writing to the source after the search has read a song: the source, where
// the song's marker is and where it ends.
struct SourceChange {
  const char* name;
  std::function<void(Bytes&, int64_t, int64_t)> change;
  // Whether reading the song again shows it: its length field, its marker or bytes the search
  // read are gone.
  bool seen_afresh;
};

const SourceChange kSourceChanges[] = {
    {"zeros from its marker on",
     [](Bytes& source, int64_t marker, int64_t end) {
       std::fill(source.begin() + marker, source.begin() + end, 0);
     },
     true},
    {"zeros over its middle",
     [](Bytes& source, int64_t marker, int64_t) {
       std::fill(source.begin() + marker + 100, source.begin() + marker + 200, 0);
     },
     false},
    {"its length field changed",
     [](Bytes& source, int64_t marker, int64_t) { source[marker - 1] ^= 1; }, true},
    {"cut in its middle",
     [](Bytes& source, int64_t marker, int64_t) { source.resize(marker + 100); }, true},
    {"cut before its marker",
     [](Bytes& source, int64_t marker, int64_t) { source.resize(marker - 3); }, true},
};

// A source of one song of 301 bytes, 10 bytes in, and the song's FORM data.
struct ChangingSource {
  Bytes song = fixture::song_of_length(301);
  Bytes data{song.begin() + 8, song.end()};
  Bytes source = concat({Bytes(10, 'a'), song, Bytes(10, 'a')});
};

TEST(ParallelScanner, CopiesTheBytesItsWorkersSearched) {
  // The song lies in the first block, kept while the scan is not done with it.
  const ChangingSource fixture;
  for (const ScanWay& way : built({{2, 1024}, {3, 512}, {8, 400}})) {
    for (const SourceChange& c : kSourceChanges) {
      FakeDisk disk;
      const TestScanner scanner = scanner_of(disk, fixture.source, kEverySong, way);
      Song song;
      ASSERT_EQ(scanner->next(&song), ScanResult::kFound);
      disk.wait_until_read(song.end());
      disk.rewrite("SOURCE",
                   [&](Bytes& source) { c.change(source, song.data_offset(), song.end()); });
      CollectingSink sink;
      const CopyResult copied = scanner->copy(song, sink);
      EXPECT_EQ(sink.bytes, fixture.data) << c.name << ", " << way;
      EXPECT_EQ(copied.failure, ScanFailure::kNone) << c.name << ", " << way;
      EXPECT_FALSE(copied.cut_short) << c.name << ", " << way;
      EXPECT_FALSE(copied.changed) << c.name << ", " << way;
      EXPECT_EQ(scanner->next(&song), ScanResult::kEnd) << c.name << ", " << way;
    }
  }
}

TEST(ParallelScanner, ASongReadAgainMustReadBackAsItWasFound) {
  if (!parallel_scan_built()) GTEST_SKIP() << "built without threads";
  // One worker keeps no block for the copy, which reads the song again.
  const ChangingSource fixture;
  const int64_t size = static_cast<int64_t>(fixture.source.size());
  const SourceChange unchanged{"unchanged", [](Bytes&, int64_t, int64_t) {}, false};
  for (const SourceChange& c : kSourceChanges) {
    for (const bool changes : {false, true}) {
      FakeDisk disk;
      // Made here: scanner_of() gives the sequential scanner for one worker.
      DiskSource reader(disk, open_source(disk, fixture.source), size);
      ScanSettings settings;
      settings.minimum_length = kEverySong;
      settings.tuning.block_size = 1024;
      const std::unique_ptr<SongScanner> started =
          start_parallel_scanner(reader, size, settings, 1);
      ASSERT_NE(started, nullptr);
      SongScanner& parallel = *started;
      Song song;
      ASSERT_EQ(parallel.next(&song), ScanResult::kFound);
      const SourceChange& made = changes ? c : unchanged;
      disk.rewrite("SOURCE",
                   [&](Bytes& source) { made.change(source, song.data_offset(), song.end()); });
      CollectingSink sink;
      const CopyResult copied = parallel.copy(song, sink);
      EXPECT_EQ(copied.failure, ScanFailure::kNone) << made.name;
      EXPECT_FALSE(copied.cut_short) << made.name;
      if (!changes) {
        EXPECT_EQ(sink.bytes, fixture.data) << c.name;
        EXPECT_FALSE(copied.changed) << c.name;
        EXPECT_EQ(parallel.next(&song), ScanResult::kEnd) << c.name;
      } else if (made.seen_afresh) {
        EXPECT_TRUE(copied.changed) << made.name;
        // The run goes on as after a source cut short: nothing more is found in it.
        EXPECT_EQ(parallel.next(&song), ScanResult::kEnd) << made.name;
      }
    }
  }
}

TEST(SongScanner, ReportsReadErrors) {
  const Bytes song = fixture::song_of_length(3000);
  for (const ScanWay& way : built({{1, 1024}, {3, 1024}})) {
    for (int failing_read = 1; failing_read <= 4; ++failing_read) {
      FakeDisk disk;
      disk.fail(FakeDisk::kRead, failing_read);  // before the workers start
      const TestScanner scanner = scanner_of(disk, concat({Bytes(500), song}), kEverySong, way);
      Song found;
      ScanResult scanned = scanner->next(&found);
      CopyResult copied;
      if (scanned == ScanResult::kFound) {
        CollectingSink sink;
        copied = scanner->copy(found, sink);
      }
      EXPECT_TRUE(scanned == ScanResult::kReadError || copied.failure == ScanFailure::kReadFailed)
          << "read " << failing_read << ", " << way;
      EXPECT_EQ(scanner->read_error(), EIO) << "read " << failing_read << ", " << way;
    }
  }
}

}  // namespace

}  // namespace sngcut
