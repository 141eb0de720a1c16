// Members the real tools make that the walk once lost: a member whose check fails at its end
// (its bytes still searched), members of no file type (ar), names in UTF-8 or UTF-16 (7z, ZIP,
// CAB, XAR), a file's data on its last hard link (cpio), a sparse member's large hole; and
// sources and members that begin as an archive or stream libarchive then can't read, gzip's
// unchecked trailer, LZMA dictionaries too large to decode, songs in a file's own bytes beside its
// ZIP or gzip stream, and archives on a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;

namespace {

// Runs `command` with sh in `folder`, its output and errors kept in `scratch`.
Result shell(const fs::path& folder, const fs::path& scratch, const std::string& command) {
  SpawnSetting setting;
  setting.output_folder = scratch;
  return run_in(folder, {"sh", "-c", command}, setting);
}

// The bytes of the song files in `folder` (not below it), sorted, whatever their names.
std::vector<std::string> songs_in(const fs::path& folder) {
  std::vector<std::string> songs;
  if (!fs::is_directory(folder)) return songs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) songs.push_back(read_text(entry.path()));
  }
  std::sort(songs.begin(), songs.end());
  return songs;
}

size_t files_below(const fs::path& folder) {
  size_t count = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    count += entry.is_regular_file();
  return count;
}

// Whether the case's tools are there: where one is missing it is left out with a message, or
// under CI=true fails.
bool have(const std::vector<const char*>& programs) {
  for (const char* program : programs) {
    if (on_path(program)) continue;
    if (in_ci()) {
      ADD_FAILURE() << program << " is not installed";
    } else {
      std::printf("skipped: %s is not installed\n", program);
    }
    return false;
  }
  return true;
}

// An archive made by the real tools, and what a run over it must give.
struct Case {
  const char* name;
  std::vector<const char*> programs;
  // Run in a folder holding S.XMI (three songs) and BIG.XMI (3 MB, the songs in its last
  // MiB), with a UTF-8 locale: makes the archive A.
  const char* make;
  std::vector<const char*> members;  // below out, each with S.XMI's songs, `copies` times
  int status;
  std::vector<const char*> messages;  // each a line of standard error; none: it is empty
  size_t copies = 1;
  const char* run = "-q -o out A";  // the tool's arguments
  bool piped = false;               // A given on a pipe, as `cat A |`
};

// A ZIP member's stored CRC (at 14 in its local header) made wrong.
#define WRONG_CRC " && printf XXXX | dd of=A bs=1 seek=14 conv=notrunc 2>/dev/null"

// Four bytes of a gzip file's trailer made wrong, `from_end` bytes before its end: its CRC at 8,
// its length at 4.
#define GZIP_TRAILER(from_end)                                       \
  " && printf XXXX | dd of=A bs=1 seek=$(( $(wc -c <A) - " #from_end \
  " ))"                                                              \
  " conv=notrunc 2>/dev/null"
#define NOT_SEARCHED "*; not searched (--raw searches its bytes)"
#define SEARCHED_PLAIN \
  ": not readable as the archive or compressed stream it begins as, searched as plain bytes"

const Case kCases[] = {
    {"a small deflated member with a wrong CRC",
     {"zip"},
     "zip -qj A.zip S.XMI && mv A.zip A" WRONG_CRC,
     {"S.XMI"},
     1,
     {"Error reading input file!", "sngcut: A/S.XMI: ZIP bad CRC: *; its songs may be damaged"}},
    {"a large deflated member with a wrong CRC",
     {"zip"},
     "zip -qj A.zip BIG.XMI && mv A.zip A" WRONG_CRC,
     {"BIG.XMI"},
     1,
     {"Error reading input file!", "sngcut: A/BIG.XMI: ZIP bad CRC: *; its songs may be damaged"}},
    // No passphrase is asked for: the member is not read, nor called damaged; the rest is.
    {"a ZIP member encrypted",
     {"zip"},
     "cp S.XMI T.XMI && zip -q -P secret A.zip S.XMI && zip -q A.zip T.XMI && mv A.zip A",
     {"T.XMI"},
     1,
     {"sngcut: A/S.XMI: is encrypted; not read (unpack it with its passphrase first)"}},
    {"an ar archive, whose members have no file type",
     {"ar"},
     "cp S.XMI T.XMI && cp S.XMI U.XMI && ar rc A S.XMI T.XMI U.XMI",
     {"S.XMI", "T.XMI", "U.XMI"},
     0,
     {}},
    {"a 7z name in UTF-16",
     {"7z"},
     "mkdir d && cp S.XMI d/\xc3\xa9.XMI && 7z a -bd A.7z d >/dev/null && mv A.7z A",
     {"d/\xc3\xa9.XMI"},
     0,
     {}},
    {"a ZIP name with the UTF-8 flag",
     {"bsdtar"},
     "cp S.XMI \xc3\xa9.XMI && bsdtar --format zip --options zip:hdrcharset=UTF-8 -cf A "
     "\xc3\xa9.XMI",
     {"\xc3\xa9.XMI"},
     0,
     {}},
    {"a CAB name in UTF-8",
     {"gcab"},
     "cp S.XMI \xc3\xa9.XMI && gcab -c A \xc3\xa9.XMI",
     {"\xc3\xa9.XMI"},
     0,
     {}},
    {"a XAR name",
     {"bsdtar"},
     "cp S.XMI \xc3\xa9.XMI && bsdtar --format xar -cf A \xc3\xa9.XMI",
     {"\xc3\xa9.XMI"},
     0,
     {}},
    {"a tar name in Latin-1, its bytes kept",
     {"tar"},
     "cp S.XMI \"$(printf 'caf\\351.XMI')\" && LC_ALL=C tar cf A caf*.XMI",
     {"caf%E9.XMI"},
     0,
     {}},
    {"cpio newc hard links made by bsdtar, the data on the last",
     {"bsdtar"},
     "ln S.XMI L.XMI && bsdtar --format newc -cf A S.XMI L.XMI",
     {"L.XMI"},
     0,
     {}},
    {"cpio newc hard links",
     {"cpio"},
     "ln S.XMI L.XMI && printf 'S.XMI\\nL.XMI\\n' | cpio -o -H newc > A 2>/dev/null",
     {"L.XMI"},
     0,
     {}},
    {"cpio crc hard links",
     {"cpio"},
     "ln S.XMI L.XMI && printf 'S.XMI\\nL.XMI\\n' | cpio -o -H crc > A 2>/dev/null",
     {"L.XMI"},
     0,
     {}},
    // Sources whose start says archive or stream that libarchive can't read: not searched,
    // named with libarchive's reason; members alike are searched as plain bytes, and named.
    {"a 7z cut short",
     {"7z"},
     "7z a -bd A.7z S.XMI BIG.XMI >/dev/null && head -c 20000 A.7z >A",
     {},
     1,
     {"sngcut: A: *: not readable as the archive" NOT_SEARCHED}},
    {"a 7z with encrypted headers",
     {"7z"},
     "7z a -bd -mhe=on -psecret A.7z S.XMI >/dev/null && mv A.7z A",
     {},
     1,
     {"sngcut: A: The archive header is encrypted*" NOT_SEARCHED}},
    {"gzip cut in its first block",
     {"gzip"},
     "gzip -c BIG.XMI | head -c 1000 >A",
     {},
     1,
     {"sngcut: A: truncated gzip input: *" NOT_SEARCHED}},
    {"bzip2 cut in its first block",
     {"bzip2"},
     "bzip2 -c BIG.XMI | head -c 1000 >A",
     {},
     1,
     {"sngcut: A: truncated bzip2 input: *" NOT_SEARCHED}},
    {"xz cut in its first block",
     {"xz"},
     "xz -c BIG.XMI | head -c 1000 >A",
     {},
     1,
     {"sngcut: A: *: not readable as the archive" NOT_SEARCHED}},
    {"zstd cut in its first block",
     {"zstd"},
     "zstd -q -c BIG.XMI | head -c 1000 >A",
     {},
     1,
     {"sngcut: A: Truncated zstd input: *" NOT_SEARCHED}},
    {"lz4 cut in its first block",
     {"lz4"},
     "lz4 -q -c BIG.XMI | head -c 1000 >A",
     {},
     1,
     {"sngcut: A: truncated lz4 input: *" NOT_SEARCHED}},
    {"xz with a damaged header checksum",
     {"xz"},
     "xz -c S.XMI >A && printf '\\0' | dd of=A bs=1 seek=8 conv=notrunc 2>/dev/null",
     {},
     1,
     {"sngcut: A: *: not readable as the archive" NOT_SEARCHED}},
    {"a ZIP member that begins as 7z and is none",
     {"zip"},
     "printf '7z\\274\\257\\047\\034' >F.7z && cat S.XMI >>F.7z && zip -q A.zip F.7z && "
     "mv A.zip A",
     {"F.7z"},
     1,
     {"Error reading input file!", "sngcut: A/F.7z: *" SEARCHED_PLAIN}},
    {"a ZIP member that begins as gzip and is none",
     {"zip"},
     "printf '\\037\\213\\010\\000' >G.gz && cat S.XMI >>G.gz && zip -q A.zip G.gz && "
     "mv A.zip A",
     {"G.gz"},
     1,
     {"Error reading input file!", "sngcut: A/G.gz: *" SEARCHED_PLAIN}},
    // gzip's trailer, which libarchive leaves unchecked: the songs kept, the damage told.
    {"gzip with a wrong CRC",
     {"gzip"},
     "gzip -c S.XMI >A" GZIP_TRAILER(8),
     {"."},
     1,
     {"Error reading input file!", "sngcut: A: gzip CRC mismatch: *; its songs may be damaged"}},
    {"gzip with a wrong length",
     {"gzip"},
     "gzip -c S.XMI >A" GZIP_TRAILER(4),
     {"."},
     1,
     {"Error reading input file!", "sngcut: A: gzip length mismatch: *; its songs may be damaged"}},
    {"gzip with a wrong CRC and zero bytes after it",
     {"gzip"},
     "gzip -c S.XMI >A" GZIP_TRAILER(8) " && head -c 3000 /dev/zero >>A",
     {"."},
     1,
     {"Error reading input file!", "sngcut: A: gzip CRC mismatch: *; its songs may be damaged"}},
    {"a ZIP member in gzip with a wrong CRC",
     {"zip", "gzip"},
     "gzip -c S.XMI >A" GZIP_TRAILER(8) " && mv A M.gz && zip -q0 A.zip M.gz && mv A.zip A",
     {"M.gz"},
     1,
     {"Error reading input file!",
      "sngcut: A/M.gz: gzip CRC mismatch: *; its songs may be damaged"}},
    {"two gzip streams one after the other, each whole",
     {"gzip"},
     "gzip -c S.XMI >A && gzip -c S.XMI >>A && head -c 100 /dev/zero >>A",
     {"."},
     0,
     {},
     2},
    // A decoder takes the memory its stream's dictionary declares: past 256 MiB, refused.
    {"xz declaring a 384 MiB dictionary",
     {"xz"},
     "xz --lzma2=dict=300MiB -c S.XMI >A",
     {},
     1,
     {"sngcut: A: declares a 384 MiB LZMA dictionary, *" NOT_SEARCHED}},
    {"a ZIP member in .lzma declaring 3 GiB",
     {"lzma", "zip"},
     "lzma -c S.XMI >M.lzma && printf '\\000\\000\\000\\300' | dd of=M.lzma bs=1 seek=1 "
     "conv=notrunc 2>/dev/null && zip -q A.zip M.lzma S.XMI && mv A.zip A",
     {"S.XMI"},
     1,
     {"sngcut: A/M.lzma: declares a 3072 MiB LZMA dictionary, *; passed over"}},
    // The bytes of no member are the file's own: songs in front of a ZIP or after a stream.
    {"a self-extractor: a program, songs, a ZIP appended with zip -A",
     {"zip"},
     "head -c 3000 /dev/urandom >P && zip -qj Z.zip S.XMI && cat P S.XMI Z.zip >A && zip -qA A",
     {"S.XMI", "."},
     0,
     {}},
    {"songs followed by a ZIP, its offsets not moved",
     {"zip"},
     "zip -qj Z.zip S.XMI && cat S.XMI Z.zip >A",
     {"S.XMI", "."},
     0,
     {}},
    {"MZ, songs and a ZIP",
     {"zip"},
     "zip -qj Z.zip S.XMI && { printf MZ; cat S.XMI Z.zip; } >A",
     {"S.XMI", "."},
     0,
     {}},
    {"a self-extractor's stored member, its songs found once",
     {"zip"},
     "head -c 3000 /dev/urandom >P && zip -qj0 Z.zip S.XMI && cat P Z.zip >A && zip -qA A",
     {"S.XMI"},
     0,
     {}},
    // A count of 0xFFFF with no ZIP64 record is the count itself.
    {"a self-extractor of 65,535 members",
     {"zip", "seq", "xargs"},
     "mkdir m && (cd m && seq 65533 | xargs touch) && zip -q0r Z.zip m && zip -qj Z.zip S.XMI && "
     "head -c 3000 /dev/urandom >P && cat P S.XMI Z.zip >A && zip -qA A",
     {"S.XMI", "."},
     0,
     {}},
    // The end record lost behind more than its comment may hold: the members are read from
    // their own headers, and the bytes outside them said to be passed over.
    {"a ZIP followed by 70 KB and songs",
     {"zip"},
     "zip -qj Z.zip S.XMI && head -c 70000 /dev/zero >T && cat Z.zip T S.XMI >A",
     {"S.XMI"},
     1,
     {"sngcut: A: its ZIP directory can't be followed: the bytes outside its members are not "
      "searched (--raw searches all its bytes)"}},
    {"a gzip stream followed by songs",
     {"gzip"},
     "gzip -c S.XMI >A && cat S.XMI >>A",
     {"."},
     0,
     {},
     2},
    // A source on a pipe is read as one: held while libarchive looks at its first bytes.
    {"a ZIP on a pipe",
     {"zip"},
     "zip -qj A.zip S.XMI && mv A.zip A",
     {"S.XMI"},
     0,
     {},
     1,
     "-q -o out -",
     true},
    {"a tar.gz on a pipe", {"tar"}, "tar czf A S.XMI", {"S.XMI"}, 0, {}, 1, "-q -o out -", true},
    {"a 7z on a pipe, spilled to seek in",
     {"7z"},
     "7z a -bd A.7z S.XMI >/dev/null && mv A.7z A",
     {"S.XMI"},
     0,
     {},
     1,
     "-q -o out -",
     true},
    // An ISO's signature is past what is held, yet libarchive reads its members there.
    {"an ISO 9660 image on a pipe",
     {"xorriso"},
     "mkdir d && cp S.XMI d/ && xorriso -as mkisofs -quiet -R -o A d",
     {"S.XMI"},
     0,
     {},
     1,
     "-q -o out -",
     true},
    {"plain bytes on a pipe", {}, "cp S.XMI A", {"."}, 0, {}, 1, "-q -o out -", true},
    // --raw holds for a pipe as for a file: a stored ZIP's songs found in its bytes, none unpacked.
    {"a ZIP on a pipe with --raw",
     {"zip"},
     "zip -qj0 A.zip S.XMI && mv A.zip A",
     {"."},
     0,
     {},
     1,
     "-q --raw -o out -",
     true},
    // Songs after a gzip stream's end: those libarchive read past it, and 3 MB more.
    {"a gzip stream followed by songs on a pipe",
     {"gzip"},
     "gzip -c S.XMI >A && cat BIG.XMI >>A",
     {"."},
     0,
     {},
     2,
     "-q -o out -",
     true},
    {"a bzip2 stream followed by songs on a pipe",
     {"bzip2"},
     "bzip2 -c S.XMI >A && cat S.XMI >>A",
     {"."},
     0,
     {},
     2,
     "-q -o out -",
     true},
    {"gzip on a pipe", {"gzip"}, "gzip -c S.XMI >A", {"."}, 0, {}, 1, "-q -o out -", true},
    {"an archive on a pipe with no -o DIR",
     {"zip"},
     "zip -qj A.zip S.XMI && mv A.zip A",
     {},
     1,
     {"sngcut: standard input: is an archive: its members' songs need -o DIR (or -n to list "
      "them; --raw searches its bytes as they are)"},
     1,
     "-q -",
     true},
    {"a tar in a named pipe",
     {"tar", "mkfifo"},
     "tar cf T S.XMI && mkfifo A",
     {"S.XMI"},
     0,
     {},
     1,
     "-q -o out A & cat T >A; wait $!",
     false},
    // The songs, a hole of 1 GiB, the songs again: the hole is searched as zero bytes, in
    // blocks, not a few at a time (the run's bound is `timeout` below).
    {"a GNU tar sparse member with a 1 GiB hole",
     {"tar", "truncate"},
     "cp S.XMI H && truncate -s +1G H && cat S.XMI >> H && tar --sparse --format=pax -cf A H",
     {"H"},
     0,
     {},
     2},
    {"a bsdtar sparse member with a 1 GiB hole",
     {"bsdtar", "truncate"},
     "cp S.XMI H && truncate -s +1G H && cat S.XMI >> H && bsdtar --format pax -cf A H",
     {"H"},
     0,
     {},
     2},
};

// Whether `line` matches `pattern`, whose every '*' stands for any text.
bool matches(const std::string& line, const std::string& pattern) {
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return line == pattern;
  if (line.compare(0, star, pattern, 0, star) != 0) return false;
  const std::string rest = pattern.substr(star + 1);
  for (size_t at = star; at <= line.size(); ++at) {
    if (matches(line.substr(at), rest)) return true;
  }
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(ArchiveMemberKinds, EveryMemberWithBytesIsSearchedUnderItsName) {
  const TemporaryFolder scratch("sngcut-member-kinds-output");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!have(c.programs)) continue;
    const TemporaryFolder folder("sngcut-member-kinds");
    const fs::path root = folder.path();
    fixture::Blob small(21);
    small.filler(500).song(fixture::song_of_length(900, 3)).filler(2000);
    small.song(fixture::song_of_length(40000, 4)).filler(10).song(fixture::song({})).filler(50);
    write_file(root / "S.XMI", small.data());
    fixture::Blob big(22);
    big.filler(3000000).bytes(small.data());
    write_file(root / "BIG.XMI", big.data());
    ASSERT_EQ(
        shell(root, scratch.path(), "LC_ALL=C.UTF-8; export LC_ALL; " + std::string(c.make)).status,
        0);
    ASSERT_EQ(shell(root, scratch.path(), std::string("'") + SNGCUT_BINARY + "' -q -o plain S.XMI")
                  .status,
              0);
    const std::vector<std::string> plain = songs_in(root / "plain");
    ASSERT_EQ(plain.size(), 3u);

    // In the C locale, as the tool runs for most, and bound in time: a hole searched a few
    // bytes at a time would take minutes.
    const Result run = shell(root, scratch.path(),
                             std::string(c.piped ? "cat A | " : "") + "LC_ALL=C timeout 60 '" +
                                 SNGCUT_BINARY + "' " + c.run);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::vector<std::string> errors = lines_of(run.err);
    EXPECT_EQ(errors.size(), c.messages.size()) << run.err;
    for (size_t i = 0; i < std::min(errors.size(), c.messages.size()); ++i) {
      EXPECT_TRUE(matches(errors[i], c.messages[i])) << errors[i];
    }
    std::vector<std::string> expected;
    for (size_t copy = 0; copy < c.copies; ++copy) {
      expected.insert(expected.end(), plain.begin(), plain.end());
    }
    std::sort(expected.begin(), expected.end());
    for (const char* member : c.members) {
      EXPECT_EQ(songs_in(root / "out" / member), expected) << member;
    }
    EXPECT_EQ(files_below(root / "out"), expected.size() * c.members.size());
  }
}

// The JSON lines of a member whose check failed say so, each of them (the check can't say
// where the damage is); the next member's don't.
TEST(ArchiveMemberKinds, ADamagedMembersJsonLinesSaySo) {
  if (!have({"zip"})) return;
  const TemporaryFolder scratch("sngcut-damaged-json-output");
  const TemporaryFolder folder("sngcut-damaged-json");
  const fs::path root = folder.path();
  fixture::Blob songs(23);
  songs.filler(300).song(fixture::song({})).filler(40).song(fixture::song({})).filler(20);
  write_file(root / "S.XMI", songs.data());
  write_file(root / "T.XMI", songs.data());
  ASSERT_EQ(shell(root, scratch.path(), "zip -qj A.zip S.XMI T.XMI && mv A.zip A" WRONG_CRC).status,
            0);
  const Result run =
      shell(root, scratch.path(), std::string("'") + SNGCUT_BINARY + "' --json -n A");
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool first = lines[i].find("\"member\":\"S.XMI\"") != std::string::npos;
    EXPECT_EQ(first, i < 2) << lines[i];
    EXPECT_EQ(lines[i].find("\"damaged\":true") != std::string::npos, first) << lines[i];
  }
}

}  // namespace

}  // namespace sngcut
