// Archives' members and compressed streams whose song files would take the names of an earlier
// source's, made by the real tools (zip, tar, gzip) and searched by the built binary: refused as
// a clashing plain source is, both named, the earlier songs kept and the run going on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;

namespace {

// Three songs among random bytes, each seed's their own.
fixture::Bytes three_songs(uint32_t seed) {
  fixture::Blob blob(seed);
  blob.filler(300).song(fixture::song_of_length(1001, seed)).filler(50);
  blob.song(fixture::song_of_length(400, seed + 1)).filler(10).song(fixture::song({})).filler(7);
  return blob.data();
}

// The bytes of the files in `folder`, in their names' order.
std::vector<std::string> contents_in(const fs::path& folder) {
  std::vector<fs::path> names;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> contents;
  for (const fs::path& name : names) contents.push_back(read_text(name));
  return contents;
}

struct Clash {
  const char* what;
  const char* make;     // in a folder holding A.DAT, B.DAT and EXTRA.DAT, each with its songs
  const char* args;     // for sngcut there
  const char* kept;     // the folder the earlier source's songs are in, and stay
  const char* earlier;  // the file whose songs they are: A.DAT or B.DAT
  const char* message;  // the clash, as standard error says it
  const char* summary;  // the last line of standard error
  const char* after;    // a song file of a source or member after the clash: the run went on
};

const Clash kClashes[] = {
    {"two installer disks, each with an archive of one name",
     "mkdir DISK1 DISK2 && cp A.DAT DISK1/MUSIC.DAT && cp B.DAT DISK2/MUSIC.DAT && "
     "(cd DISK1 && zip -q INSTALL.ZIP MUSIC.DAT) && (cd DISK2 && zip -q INSTALL.ZIP MUSIC.DAT)",
     "-o out DISK1/INSTALL.ZIP DISK2/INSTALL.ZIP EXTRA.DAT", "out/INSTALL.ZIP/MUSIC.DAT", "A.DAT",
     "sngcut: DISK2/INSTALL.ZIP/MUSIC.DAT: its song files would replace those of "
     "'DISK1/INSTALL.ZIP/MUSIC.DAT' (out/INSTALL.ZIP/MUSIC.DAT/MUSIC000.xmi, ...); --keep-apart "
     "gives each a folder of its own below DIR, or give them separate runs\n",
     "sngcut: 6 songs written, 2 sources read, 1 failed\n", "out/EXTRA000.xmi"},
    {"a tar with a member appended again under its name",
     "cp A.DAT MUSIC.DAT && tar cf GAME.TAR MUSIC.DAT && cp B.DAT MUSIC.DAT && "
     "tar rf GAME.TAR MUSIC.DAT && cp EXTRA.DAT OTHER.DAT && tar rf GAME.TAR OTHER.DAT",
     "-o out GAME.TAR", "out/MUSIC.DAT", "A.DAT",
     "sngcut: GAME.TAR/MUSIC.DAT: its song files would replace those of 'GAME.TAR/MUSIC.DAT' "
     "(out/MUSIC.DAT/MUSIC000.xmi, ...); --keep-apart gives each a "
     "folder of its own below DIR, or give them separate runs\n",
     "sngcut: 6 songs written, 2 sources read, 1 failed\n", "out/OTHER.DAT/OTHER000.xmi"},
    {"two compressed disk images of one name",
     "mkdir a b && cp A.DAT a/DISK.IMG && cp B.DAT b/DISK.IMG && gzip a/DISK.IMG b/DISK.IMG",
     "-o out a/DISK.IMG.gz b/DISK.IMG.gz EXTRA.DAT", "out/DISK.IMG.gz", "A.DAT",
     "sngcut: b/DISK.IMG.gz: its song files would replace those of 'a/DISK.IMG.gz' "
     "(out/DISK.IMG.gz/DISK000.xmi, ...); --keep-apart gives each a "
     "folder of its own below DIR, or give them separate runs\n",
     "sngcut: 6 songs written, 2 sources read, 1 failed\n", "out/EXTRA000.xmi"},
    {"a file found by -r after a member of its names",
     "mkdir -p tree/ARCHIVE.ZIP && cp A.DAT MEMBER.DAT && zip -q ARCHIVE.ZIP MEMBER.DAT && "
     "cp B.DAT tree/ARCHIVE.ZIP/MEMBER.DAT",
     "-r -o out ARCHIVE.ZIP tree EXTRA.DAT", "out/ARCHIVE.ZIP/MEMBER.DAT", "A.DAT",
     "sngcut: tree/ARCHIVE.ZIP/MEMBER.DAT: its song files would replace those of "
     "'ARCHIVE.ZIP/MEMBER.DAT' (out/ARCHIVE.ZIP/MEMBER.DAT/MEMBE000.xmi, ...); --keep-apart "
     "gives each a folder of its own below DIR, or give them separate runs\n",
     "sngcut: 6 songs written, 2 sources read, 1 failed\n", "out/EXTRA000.xmi"},
    {"a member after a file found by -r of its names",
     "mkdir -p tree/ARCHIVE.ZIP && cp A.DAT MEMBER.DAT && zip -q ARCHIVE.ZIP MEMBER.DAT && "
     "cp B.DAT tree/ARCHIVE.ZIP/MEMBER.DAT",
     "-r -o out tree ARCHIVE.ZIP EXTRA.DAT", "out/ARCHIVE.ZIP/MEMBER.DAT", "B.DAT",
     "sngcut: ARCHIVE.ZIP/MEMBER.DAT: its song files would replace those of "
     "'tree/ARCHIVE.ZIP/MEMBER.DAT' (out/ARCHIVE.ZIP/MEMBER.DAT/MEMBE000.xmi, ...); --keep-apart "
     "gives each a folder of its own below DIR, or give them separate runs\n",
     "sngcut: 6 songs written, 2 sources read, 1 failed\n", "out/EXTRA000.xmi"},
};

}  // namespace

TEST(ArchiveClash, MembersAndStreamsAreRefusedLikeAClashingSource) {
  REQUIRE_PROGRAM("zip", "zip");
  REQUIRE_PROGRAM("tar", "tar");
  REQUIRE_PROGRAM("gzip", "gzip");
  const TemporaryFolder scratch("sngcut-clash-output");
  SpawnSetting setting;
  setting.output_folder = scratch.path();
  for (const Clash& clash : kClashes) {
    SCOPED_TRACE(clash.what);
    const TemporaryFolder folder("sngcut-clash");
    const fs::path root = folder.path();
    write_file(root / "A.DAT", three_songs(5));
    write_file(root / "B.DAT", three_songs(9));
    write_file(root / "EXTRA.DAT", three_songs(13));
    const std::string sngcut = std::string("'") + SNGCUT_BINARY + "' ";
    // What a plain search of the earlier file writes: the songs that must stay.
    ASSERT_EQ(run_in(root, {"sh", "-c", sngcut + "-q -o plain " + clash.earlier}, setting).status,
              0);
    const std::vector<std::string> earlier = contents_in(root / "plain");
    ASSERT_EQ(earlier.size(), 3u);
    ASSERT_EQ(run_in(root, {"sh", "-c", clash.make}, setting).status, 0);

    const Result run = run_in(root, {"sh", "-c", sngcut + clash.args}, setting);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(clash.message), std::string::npos) << run.err;
    const std::string summary = clash.summary;
    EXPECT_TRUE(run.err.size() >= summary.size() &&
                run.err.compare(run.err.size() - summary.size(), summary.size(), summary) == 0)
        << run.err;
    EXPECT_TRUE(contents_in(root / clash.kept) == earlier) << "the earlier songs were replaced";
    EXPECT_TRUE(fs::exists(root / clash.after));
  }
}

}  // namespace sngcut
