// The rules that keep an archive member's songs inside the output folder, and the first bytes
// that tell an archive or compressed stream in a build that reads none.
#include <gtest/gtest.h>

#include <string>

#include "archive_rules/archive_signature.h"
#include "archive_rules/member_path.h"
#include "xmi_fixture.h"

namespace sngcut {

TEST(MemberPath, KeepsEveryMemberBelowTheOutputFolder) {
  struct {
    const char* given;
    const char* path;  // "" where refused
    const char* reason;
  } const cases[] = {
      {"SOUND/MUSIC.XMI", "SOUND/MUSIC.XMI", ""},
      {"./SOUND//MUSIC.XMI", "SOUND/MUSIC.XMI", ""},
      {"a/./b/", "a/b", ""},
      {"..a/b..", "..a/b..", ""},
      {"../MUSIC.XMI", "", "has '..' in its path"},
      {"a/../../MUSIC.XMI", "", "has '..' in its path"},
      {"a/..", "", "has '..' in its path"},
      {"/etc/MUSIC.XMI", "", "has an absolute path"},
      {"\\MUSIC.XMI", "", "has a backslash in its path"},
      {"a\\..\\..\\MUSIC.XMI", "", "has a backslash in its path"},
      {"C:MUSIC.XMI", "", "has a drive letter"},
      {"c:/MUSIC.XMI", "", "has a drive letter"},
      {"", "", "has no name"},
      {"./", "", "has no name"},
  };
  for (const auto& c : cases) {
    const MemberPath checked = check_member_path(c.given);
    EXPECT_EQ(checked.safe, *c.path != '\0') << c.given;
    EXPECT_EQ(checked.path, c.path) << c.given;
    EXPECT_EQ(checked.reason, c.reason) << c.given;
  }
  // A zero byte is refused, not taken for the path's end: "a" alone would pass.
  const MemberPath zero = check_member_path(std::string("a\0/../b", 7));
  EXPECT_FALSE(zero.safe);
  EXPECT_EQ(zero.reason, "has a zero byte in its path");
}

TEST(ArchiveSignature, TellsArchivesAndCompressedStreamsFromOtherBytes) {
  const auto starting = [](const std::string& text, size_t at = 0) {
    fixture::Bytes bytes(40000, 'x');
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  struct {
    fixture::Bytes bytes;
    const char* kind;  // as a message names it; nullptr for bytes searched as they are
    const char* what;
  } const cases[] = {
      {starting("PK\x03\x04"), "zip", "zip"},
      {starting("PK\x05\x06"), "zip", "an empty zip"},
      {starting("7z\xBC\xAF\x27\x1C"), "7z", "7z"},
      {starting("Rar!\x1A\x07"), "RAR", "rar"},
      {starting(std::string("MSCF\0\0\0\0", 8)), "CAB", "cab"},
      {starting("xar!"), "xar", "xar"},
      {starting("ustar", 257), "tar", "tar"},
      {starting("CD001", 32769), "iso", "iso"},
      {starting("\x1F\x8B\x08"), "gzip", "gzip"},
      {starting("BZh9"), "bzip2", "bzip2"},
      {starting("BZhx"), nullptr, "bzip2's letters, no block size"},
      {starting(std::string("\xFD"
                            "7zXZ\0",
                            6)),
       "xz", "xz"},
      {starting("\x28\xB5\x2F\xFD"), "zstd", "zstd"},
      {starting("\x04\x22\x4D\x18"), "lz4", "lz4"},
      {starting("xx-lh5-"), "LHA", "lha"},
      {starting("xx-lzs-"), "LHA", "lha, an LArc method"},
      {starting("!<arch>\n"), "ar", "ar"},
      {starting("070701"), "cpio", "cpio"},
      {starting("070707"), "cpio", "cpio, old ASCII"},
      {starting("FORM"), nullptr, "a song"},
      {fixture::Bytes(3, 0x1F), nullptr, "too short"},
      {fixture::Bytes(512, 0), nullptr, "zero bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_archive_signature(c.bytes.data(), c.bytes.size()), c.kind != nullptr) << c.what;
    const char* const kind = archive_kind(c.bytes.data(), c.bytes.size());
    EXPECT_STREQ(kind ? kind : "none", c.kind ? c.kind : "none") << c.what;
  }
}

TEST(ArchiveSignature, CompressedStreamsAreNamedWithoutTheirSuffix) {
  const char* const cases[][2] = {{"disk.img.gz", "disk.img"},
                                  {"d/MUSIC.XMI.XZ", "d/MUSIC.XMI"},
                                  {"a.bz2", "a"},
                                  {"a.zst", "a"},
                                  {"a.lz4", "a"},
                                  {"a.lzma", "a"},
                                  {"a.tgz", "a.tgz"},
                                  {".gz", ".gz"},
                                  {"GAME.DAT", "GAME.DAT"}};
  for (const auto& c : cases) EXPECT_EQ(without_compression_suffix(c[0]), c[1]) << c[0];
}

}  // namespace sngcut
