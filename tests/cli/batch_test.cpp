// The batch over a run's sources: one disk for all its calls, an archive's member costing no
// call beyond its own output, and each line under the header of the source it is about.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_source.h"
#include "audio/audio_writer.h"
#include "cli/archive_plan.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/settings.h"
#include "cli/source_plan.h"
#include "fake_disk.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

Bytes one_song(uint32_t seed = 1) {
  fixture::Blob blob(seed);
  blob.filler(10).song(fixture::song_of_length(256, seed)).filler(10);
  return blob.data();
}

// A ustar archive of `members` (name, bytes), as tar writes one: a header block each, the bytes
// padded to whole blocks, two empty blocks at the end.
Bytes tar_of(const std::vector<std::pair<std::string, Bytes>>& members) {
  Bytes tar;
  for (const auto& [name, bytes] : members) {
    Bytes header(512, 0);
    const auto put = [&header](size_t at, const std::string& text) {
      std::memcpy(header.data() + at, text.data(), text.size());
    };
    char octal[16];
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    std::snprintf(octal, sizeof octal, "%011o", static_cast<unsigned>(bytes.size()));
    put(124, octal);
    put(136, "00000000000");
    put(148, "        ");  // the checksum counts its own field as spaces
    header[156] = '0';
    put(257, "ustar");
    put(263, "00");
    unsigned sum = 0;
    for (const uint8_t byte : header) sum += byte;
    std::snprintf(octal, sizeof octal, "%06o", sum);
    put(148, octal);
    header[155] = ' ';
    tar.insert(tar.end(), header.begin(), header.end());
    tar.insert(tar.end(), bytes.begin(), bytes.end());
    tar.resize((tar.size() + 511) / 512 * 512, 0);
  }
  tar.resize(tar.size() + 1024, 0);
  return tar;
}

// Every call the disk was asked, of every kind but reads, whose number follows the bytes.
std::vector<int> calls_but_reads(const FakeDisk& disk) {
  std::vector<int> calls;
  for (int call = 0; call < FakeDisk::kCalls; ++call) {
    if (call != FakeDisk::kRead) calls.push_back(disk.calls(static_cast<FakeDisk::Call>(call)));
  }
  return calls;
}

#define REQUIRE_ARCHIVES()                                           \
  do {                                                               \
    if (!reads_archives()) GTEST_SKIP() << "built without archives"; \
  } while (false)

}  // namespace

// However many members hold no song, the archive costs the disk the same calls: a member is
// looked up nowhere, and only its songs' files are made.
TEST(BatchOfSources, AMemberCostsNoCallBeyondItsOutput) {
  REQUIRE_ARCHIVES();
  const auto calls_for = [](int empty_members) {
    std::vector<std::pair<std::string, Bytes>> members{{"SONG.DAT", one_song()}};
    for (int i = 0; i < empty_members; ++i) {
      members.emplace_back("EMPTY" + std::to_string(i) + ".DAT", Bytes(100, 'e'));
    }
    FakeDisk disk;
    disk.add_file("GAME.TAR", tar_of(members));
    const ToolRun run = run_tool(disk, {"-q", "-o", "out", "GAME.TAR"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(disk.exists("out/SONG.DAT/SONG000.xmi"));
    return calls_but_reads(disk);
  };
  EXPECT_EQ(calls_for(40), calls_for(1));
}

// A stand-in for the audio workers: every song "rendered" at once, on the run's thread.
class InstantAudio : public AudioWriter {
 public:
  Failure add(AudioSong song, Done done) override {
    ++songs;
    AudioOutcome outcome;
    outcome.file = song.name;
    return done(outcome);
  }
  Failure finish() override { return {}; }
  int songs = 0;
};

// With --audio, the run's song files go where they go without: on the one disk the run is
// given, which the workers write on too, each song queued once.
TEST(BatchOfSources, AudioRunsWriteTheirSongFilesOnTheRunsDisk) {
  FakeDisk disk;
  disk.add_file("A.DAT", one_song(1));
  disk.add_file("B.DAT", one_song(2));
  std::vector<const char*> args{"sngcut", "--audio=wav", "-o", "out", "A.DAT", "B.DAT"};
  Options options;
  ASSERT_EQ(parse_options(static_cast<int>(args.size()), args.data(), &options), "");
  const Settings settings = settings_for(options);
  std::vector<Source> sources;
  ASSERT_EQ(plan_sources(disk, settings.plan, &sources), "");
  ASSERT_EQ(classify_sources(disk, settings.archives, &sources), "");
  InstantAudio audio;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const RunOutcome outcome = run_sources(disk, settings.run, sources, out, err, &audio);
  std::fclose(out);
  std::fclose(err);
  EXPECT_FALSE(outcome.failure) << message_for(outcome.failure);
  EXPECT_EQ(audio.songs, 2);
  EXPECT_TRUE(disk.exists("out/A000.xmi"));
  EXPECT_TRUE(disk.exists("out/B000.xmi"));
}

// An archive's lines are headed by its members, never by an earlier source that had nothing to
// say: a member passed over is told under no header of another source.
TEST(BatchOfSources, AnArchiveIsNeverHeadedByTheSourceBefore) {
  REQUIRE_ARCHIVES();
  FakeDisk disk;
  disk.add_file("QUIET.DAT", Bytes(100, 'q'));
  disk.add_file("GAME.TAR", tar_of({{"../OUT.DAT", one_song()}, {"SONG.DAT", one_song()}}));
  const ToolRun run = run_tool(disk, {"-n", "QUIET.DAT", "GAME.TAR"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "GAME.TAR/SONG.DAT:\nFound xmi-song at position: 16, length: 258 Bytes\n");
  EXPECT_EQ(run.err,
            "sngcut: GAME.TAR/../OUT.DAT: has '..' in its path; passed over\n"
            "sngcut: 1 song found, 2 sources read, 1 failed\n");
}

}  // namespace sngcut
