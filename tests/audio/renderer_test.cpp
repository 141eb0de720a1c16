// The song file around any renderer: made before it renders, named once it says the render is
// whole, and gone where it is not; a song that gives nothing, or whose name is kept, is never
// rendered. A renderer that writes what it is told stands in for the real ones.
#include "audio/renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "fake_disk.h"

namespace sngcut {

namespace {

class ToldRenderer : public Renderer {
 public:
  bool silent = false;  // the song's channels are ones the renderer leaves silent
  bool whole = true;    // else it says the song can't be played, after writing some of it
  int renders = 0;

  bool plays_nothing(const AudioSong&, AudioOutcome* outcome) override {
    if (silent) outcome->silent_channels = {1};
    return silent;
  }
  std::optional<double> render(AudioSong&, SongFile& file, const std::atomic<bool>&,
                               AudioOutcome* outcome) override {
    ++renders;
    const uint8_t sound[] = {'s', 'o', 'u', 'n', 'd'};
    if (!file.take(sound, sizeof sound)) return std::nullopt;
    if (!whole) {
      outcome->unplayable = true;
      return std::nullopt;
    }
    return 2.5;
  }
};

TEST(RenderSong, TheFileIsNamedOnlyWhereTheRenderIsWhole) {
  const struct {
    const char* what;
    bool silent, whole, there_before, renders, named;
  } cases[] = {
      {"whole", false, true, false, true, true},
      {"unplayable", false, false, false, true, false},
      {"silent", true, true, false, false, false},
      {"kept", false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    if (c.there_before) disk.add_file("S000.wav", {'o', 'l', 'd'});
    ToldRenderer renderer;
    renderer.silent = c.silent;
    renderer.whole = c.whole;
    SourceFiles sources;
    AudioSong song;
    song.name = "S000.wav";
    song.sources = &sources;
    song.source = "S";
    const std::atomic<bool> cancel{false};
    const AudioOutcome outcome = render_song(renderer, song, disk, c.there_before, cancel);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(renderer.renders, c.renders ? 1 : 0);
    EXPECT_EQ(outcome.file.has_value(), c.named);
    EXPECT_EQ(outcome.seconds, c.named ? 2.5 : 0) << "the progress line counts what was written";
    EXPECT_EQ(outcome.unplayable, !c.whole);
    EXPECT_EQ(outcome.kept, c.there_before);
    EXPECT_EQ(outcome.silent_channels.empty(), !c.silent);
    const std::vector<uint8_t> expected = c.named ? std::vector<uint8_t>{'s', 'o', 'u', 'n', 'd'}
                                          : c.there_before ? std::vector<uint8_t>{'o', 'l', 'd'}
                                                           : std::vector<uint8_t>{};
    EXPECT_EQ(disk.contents("S000.wav"), expected);
    EXPECT_EQ(disk.exists("S000.wav"), c.named || c.there_before) << "nothing half-written";
  }
}

}  // namespace

}  // namespace sngcut
