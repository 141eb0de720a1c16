// The driver model judged by the real driver: each register capture in the captures folder
// (SNGCUT_ADLIB_CAPTURES) played again through the model, and both reduced as the capture was
// recorded: every key-on and the register file after it, and the writes one for one, over the
// span the capture covers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "adlib/opl_song.h"
#include "adlib/register_capture.h"
#include "adlib/timbre_bank.h"
#include "adlib/vgm_file.h"
#include "test_helpers.h"

namespace sngcut {
namespace {

namespace fs = std::filesystem;
using capture::TimedWrite;

std::vector<uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data of the file's first FORM XMID, from "XMID" on.
std::vector<uint8_t> song_form(const std::vector<uint8_t>& xmi) {
  for (size_t i = 0; i + 12 <= xmi.size(); ++i) {
    if (std::memcmp(&xmi[i], "FORM", 4) != 0 || std::memcmp(&xmi[i + 8], "XMID", 4) != 0) {
      continue;
    }
    const size_t length =
        size_t{xmi[i + 4]} << 24 | size_t{xmi[i + 5]} << 16 | size_t{xmi[i + 6]} << 8 | xmi[i + 7];
    const size_t end = std::min(xmi.size(), i + 8 + length);
    return {xmi.begin() + static_cast<std::ptrdiff_t>(i + 8),
            xmi.begin() + static_cast<std::ptrdiff_t>(end)};
  }
  return {};
}

// The model's writes, timed as its VGM file times them.
class TimedLog : public adlib::RegisterSink {
 public:
  void write(uint64_t tick, uint16_t reg, uint8_t value) override {
    writes.push_back({adlib::vgm_sample_of(tick) * 1000.0 / adlib::kVgmSampleRate, reg, value});
  }
  std::vector<TimedWrite> writes;
};

struct Verdict {
  size_t key_ons = 0;  // the capture's
  size_t our_key_ons = 0;
  size_t leading = 0;  // key-ons equal before the first that differs
  size_t files = 0;    // register files equal right after a key-on
  size_t writes = 0;   // the capture's
  size_t our_writes = 0;
  size_t leading_writes = 0;  // writes equal before the first that differs
  // Of those, the ones the capture has in another tick than ours, and the first of them. The
  // real driver's writes of one tick take a few milliseconds, so the capture's may come up to
  // 7 ms after the tick's start; a tick late or early is 8.3 ms.
  size_t untimely = 0;
  std::string first_untimely;
  std::string first_difference;
};

bool same_note(const capture::KeyOn& a, const capture::KeyOn& b) {
  return a.voice == b.voice && a.number == b.number && a.block == b.block &&
         a.voice_registers == b.voice_registers;
}

Verdict judge(const std::vector<TimedWrite>& captured, const std::vector<TimedWrite>& played,
              int sets) {
  const std::vector<TimedWrite> real = capture::as_captured(captured);
  std::vector<TimedWrite> ours = capture::as_captured(played);
  const double end = real.empty() ? 0 : real.back().ms;
  ours.erase(std::remove_if(ours.begin(), ours.end(),
                            [end](const TimedWrite& w) { return w.ms > end + 5; }),
             ours.end());
  Verdict v;
  const std::vector<capture::KeyOn> a = capture::key_ons(real, sets);
  const std::vector<capture::KeyOn> b = capture::key_ons(ours, sets);
  v.key_ons = a.size();
  v.our_key_ons = b.size();
  while (v.leading < a.size() && v.leading < b.size() && same_note(a[v.leading], b[v.leading])) {
    ++v.leading;
  }
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) v.files += a[i].registers == b[i].registers;
  if (v.leading < std::max(a.size(), b.size())) {
    v.first_difference = "key-on #" + std::to_string(v.leading) + ": capture " +
                         (v.leading < a.size() ? a[v.leading].describe() : "none") + ", ours " +
                         (v.leading < b.size() ? b[v.leading].describe() : "none");
  }
  const std::vector<TimedWrite> ra = capture::judged_stream(real, sets);
  const std::vector<TimedWrite> rb = capture::judged_stream(ours, sets);
  v.writes = ra.size();
  v.our_writes = rb.size();
  while (v.leading_writes < ra.size() && v.leading_writes < rb.size() &&
         ra[v.leading_writes] == rb[v.leading_writes]) {
    const double late = ra[v.leading_writes].ms - rb[v.leading_writes].ms;
    if ((late < -1.5 || late > 7.0) && v.untimely++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "write #%zu (%03X = %02X): capture at %.1f ms, ours at %.1f ms",
                    v.leading_writes, ra[v.leading_writes].reg, ra[v.leading_writes].value,
                    ra[v.leading_writes].ms, rb[v.leading_writes].ms);
      v.first_untimely = text;
    }
    ++v.leading_writes;
  }
  return v;
}

// Where the model does not follow the driver yet: how far it must follow it.
struct Open {
  size_t leading_key_ons;
  size_t leading_writes;
};
const std::map<std::string, Open> kOpen = {
    // The queue overflowing: no note's end comes after it, and later ones too early.
    {"note_queue_opl2", {34, 503}},
    {"note_queue_opl3", {34, 572}},
};

TEST(DriverCaptures, EachIsPlayedRegisterForRegister) {
  const fs::path folder = SNGCUT_ADLIB_CAPTURES;
  if (!fs::is_directory(folder)) {
    if (in_ci()) FAIL() << "no driver captures in " << folder;
    GTEST_SKIP() << "no driver captures in " << folder << " (set SNGCUT_ADLIB_CAPTURES)";
  }
  std::vector<fs::path> captures;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".dro" && name.size() > 9) captures.push_back(entry.path());
  }
  std::sort(captures.begin(), captures.end());
  ASSERT_FALSE(captures.empty()) << folder;
  for (const fs::path& dro : captures) {
    const std::string name = dro.stem().string();  // CASE_oplN
    const std::string song = name.substr(0, name.size() - 5);
    const bool opl3 = name.back() == '3';
    fs::path bank_path = folder / (song + (opl3 ? ".OPL" : ".AD"));
    if (!fs::exists(bank_path)) bank_path = folder / (song + ".AD");
    const std::vector<uint8_t> bank_bytes = read_all(bank_path);
    std::string problem;
    const std::optional<adlib::TimbreBank> bank =
        adlib::TimbreBank::read(bank_bytes.data(), bank_bytes.size(), &problem);
    ASSERT_TRUE(bank.has_value()) << bank_path << ": " << problem;
    const std::optional<std::vector<TimedWrite>> captured = capture::read_dro(read_all(dro));
    ASSERT_TRUE(captured.has_value() && !captured->empty()) << dro;
    const std::vector<uint8_t> form = song_form(read_all(folder / (song + ".XMI")));
    ASSERT_FALSE(form.empty()) << song << ".XMI";
    // Endless loops as long as the capture goes on; the rest is never judged.
    const double span = capture::as_captured(*captured).back().ms;
    TimedLog log;
    adlib::play_song(form.data(), form.size(), *bank,
                     opl3 ? adlib::Chip::kOpl3 : adlib::Chip::kOpl2, 255, log,
                     static_cast<uint64_t>(std::ceil(span / 1000 * adlib::kDriverHertz)) + 60);
    const Verdict v = judge(*captured, log.writes, opl3 ? 2 : 1);
    const auto open = kOpen.find(name);
    if (open == kOpen.end()) {
      EXPECT_EQ(v.leading, v.key_ons) << name << ": " << v.first_difference;
      EXPECT_EQ(v.our_key_ons, v.key_ons) << name;
      EXPECT_EQ(v.files, v.key_ons) << name << ": register files after a key-on";
      EXPECT_EQ(v.leading_writes, v.writes) << name << ": the writes part at #" << v.leading_writes;
      EXPECT_EQ(v.our_writes, v.writes) << name;
      EXPECT_EQ(v.untimely, 0u) << name << ": " << v.first_untimely;
    } else {
      EXPECT_GE(v.leading, open->second.leading_key_ons) << name << ": " << v.first_difference;
      EXPECT_GE(v.leading_writes, open->second.leading_writes) << name;
    }
    std::printf(
        "%-20s key-ons %zu of %zu in order (ours %zu), register files %zu, writes %zu "
        "of %zu in order (ours %zu), %zu of them in another tick\n",
        name.c_str(), v.leading, v.key_ons, v.our_key_ons, v.files, v.leading_writes, v.writes,
        v.our_writes, v.untimely);
  }
}

}  // namespace
}  // namespace sngcut
