// The model walks the source one position at a time, with no blocks and no vectors.
#include "reference_model.h"

#include <algorithm>
#include <cstring>

#include "songfile/output_name.h"
#include "tool_run.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// Big-endian, so the first byte ends up highest. Nothing is checked here: the four bytes from `at`
// must exist, which model_run ensures by skipping markers below position 4.
uint32_t be32_at(const Bytes& bytes, int64_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | bytes[static_cast<size_t>(at + i)];
  return value;
}

// Builds the 40 bytes that go before the bytes copied from the source. They stop halfway through
// the inner FORM's length, since the copy starts two bytes before the marker and so brings the low
// half with it.
Bytes header_for(uint32_t length) {
  Bytes header;
  fixture::append(header, std::string("FORM"));
  fixture::put_be32(header, 14);
  fixture::append(header, std::string("XDIRINFO"));
  fixture::put_be32(header, 2);
  fixture::append(header, Bytes{1, 0});
  fixture::append(header, std::string("CAT "));
  // The 12 covers XMID, FORM and the length field; an odd length adds its pad byte. Length 301
  // gives 12 + 301 + 1 = 314. The sum is made in 64 bits so that a length near the 32-bit limit is
  // clamped below and doesn't wrap.
  const uint64_t catalog = 12 + uint64_t{length} + length % 2;
  fixture::put_be32(header, static_cast<uint32_t>(std::min<uint64_t>(catalog, UINT32_MAX)));
  fixture::append(header, std::string("XMIDFORM"));
  header.push_back(static_cast<uint8_t>(length >> 24));
  header.push_back(static_cast<uint8_t>(length >> 16));
  return header;
}

std::string describe(const char* what, const std::string& expected, const std::string& actual) {
  return std::string(what) + " differs:\n  expected: " + expected + "\n  actual:   " + actual;
}

// Compares eight bytes without a bounds check, so the caller must keep `at` + 8 within the source.
// Without `all` only the first marker is tried.
bool is_marker(const Bytes& source, int64_t at, bool all) {
  const char* const markers[] = {"XMIDTIMB", "XMIDEVNT", "XMIDRBRN"};
  for (const char* marker : markers) {
    if (std::memcmp(source.data() + at, marker, 8) == 0) return true;
    if (!all) break;
  }
  return false;
}

}  // namespace

std::vector<ModelSong> model_run(const Bytes& source, int64_t minimum, bool all,
                                 uint64_t* held_back) {
  std::vector<ModelSong> songs;
  uint64_t held = 0;
  const int64_t size = static_cast<int64_t>(source.size());
  int64_t at = 0;
  while (at + 8 <= size) {
    if (!is_marker(source, at, all)) {
      ++at;
      continue;
    }
    // A marker this near the start has no room for a length before it; it is neither a song nor
    // counted as held back.
    if (at < 4) {
      ++at;
      continue;
    }
    const uint32_t length = be32_at(source, at - 4);
    // Kept in 64 bits, so that a huge length gives an end past the source and not a wrapped one.
    const int64_t end = at + length;
    // Strictly longer: a song exactly as long as the minimum is held back.
    if (length > minimum) {
      // The report counts from the low half of the length field. A marker at 12 with length 256
      // gives position 10, reported length 258 and end 268.
      ModelSong song{at - 2, int64_t{length} + 2, header_for(length), end > size};
      song.file.insert(song.file.end(), source.begin() + (at - 2),
                       source.begin() + std::min(end, size));
      // Only a whole song gets its pad byte; one cut short ends with the source's last byte.
      if (!song.cut_short && length % 2 == 1) song.file.push_back(0);
      songs.push_back(song);
    } else {
      ++held;
    }
    // The search resumes after the song, even a held back one, so markers inside it don't count.
    // With length 0 the end is the marker itself, and the walk would never move on.
    at = length == 0 ? at + 1 : end;
  }
  if (held_back != nullptr) *held_back = held;
  return songs;
}

std::string compare_with_model(const Bytes& source, int64_t minimum, const RunSetting& setting) {
  uint64_t held = 0;
  const std::vector<ModelSong> songs = model_run(source, minimum, setting.all, &held);
  const std::string held_text = held > 0 ? ", " + std::to_string(held) + " under the minimum" : "";
  std::string out, err;
  for (const ModelSong& song : songs) {
    out += "Found xmi-song at position: " + std::to_string(song.position) +
           ", length: " + std::to_string(song.reported_length) + " Bytes\n";
    if (song.cut_short) {
      const std::string warning = "song at position " + std::to_string(song.position) +
                                  " runs past the end of the input file";
      err += "Warning: " + warning + "!\nsngcut: S.DAT: " + warning + "\n";
    }
  }

  if (songs.empty()) err += "sngcut: no song found in S.DAT" + held_text + "\n";

  FakeDisk disk;
  disk.max_read = setting.max_read;
  disk.unnamed_files = setting.unnamed_files;
  disk.lists_folders = setting.unnamed_files;  // as on Linux
  disk.add_file("S.DAT", source);
  const std::string minimum_text = std::to_string(minimum);
  const std::string threads = "-T" + std::to_string(setting.workers);
  ScanTuning tuning;
  // With one worker the tuning keeps its defaults and the setting's block size goes unused.
  if (setting.workers > 1) {
    tuning.block_size = setting.block_size;
    tuning.parallel_minimum_size = 0;
  }
  // The model searches the bytes as they are, which --raw asks for whatever they look like.
  std::vector<const char*> args{"--raw", threads.c_str(), "S.DAT", minimum_text.c_str()};
  if (setting.all) args.push_back("--all");
  const ToolRun run = run_tool(disk, args, tuning);
  if (run.status != 0) return describe("status", "0", std::to_string(run.status));
  if (run.out != out) return describe("standard output", out, run.out);
  if (run.err != err) return describe("standard error", err, run.err);
  // The one extra file is the source. Counting also catches a file left over that no name below
  // would ask for.
  if (disk.files.size() != songs.size() + 1) {
    return describe("file count", std::to_string(songs.size() + 1),
                    std::to_string(disk.files.size()));
  }
  for (size_t i = 0; i < songs.size(); ++i) {
    const std::string name = output_name("S.DAT", i);
    if (disk.contents(name) != songs[i].file) return "the bytes of " + name + " differ";
  }
  if (disk.contents("S.DAT") != source) return "the source changed";

  // Beside a file with nothing in it, its list ends in the count of what the minimum held back.
  disk.add_file("E.DAT", {});
  std::vector<const char*> listed{"--raw", threads.c_str(), "-n", "-s", minimum_text.c_str(),
                                  "S.DAT", "E.DAT"};
  if (setting.all) listed.push_back("--all");
  const std::string found = songs.empty()       ? "no song found"
                            : songs.size() == 1 ? "1 song found"
                                                : std::to_string(songs.size()) + " songs found";
  const std::string summary = "sngcut: " + found + held_text + ", 2 sources read\n";
  const std::string list_err = run_tool(disk, listed, tuning).err;
  // The size is checked first because the subtraction after it is unsigned and would wrap. Only
  // the tail is compared, as the list may say other things before its summary.
  if (list_err.size() < summary.size() ||
      list_err.compare(list_err.size() - summary.size(), summary.size(), summary) != 0) {
    return describe("the list's summary", summary, list_err);
  }
  return "";
}

}  // namespace sngcut
