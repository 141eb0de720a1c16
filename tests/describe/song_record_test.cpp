// Tests of what is printed for a song: the details line for people and the JSON for scripts.
#include "describe/song_record.h"

#include <gtest/gtest.h>

namespace sngcut {

namespace {

SongDetails details_of(uint64_t ticks, uint64_t notes, std::vector<uint8_t> channels,
                       uint32_t loops = 0, bool endless = false, bool playable = true) {
  SongDetails details;
  details.chunks = {"TIMB", "EVNT"};
  details.playable = playable;
  details.complete = playable;
  details.ticks = ticks;
  details.notes = notes;
  details.channels = std::move(channels);
  details.loops = loops;
  details.endless_loop = endless;
  return details;
}

SongDetails cut_short(SongDetails details, bool playable) {
  details.cut_short = true;
  details.complete = false;
  details.playable = playable;
  return details;
}

SongDetails incomplete(SongDetails details) {
  details.complete = false;
  return details;
}

TEST(DetailsLine, SaysHowLongWhatAndWhereForPeople) {
  struct {
    SongDetails details;
    std::string expected;
  } const cases[] = {
      {details_of(18168, 812, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, true),
       "  2:31.4  812 notes  channels 1-9,10  TIMB EVNT  endless loop\n"},
      {details_of(0, 0, {}), "  0:00.0  0 notes  no channels  TIMB EVNT\n"},
      {details_of(119, 1, {10}, 2), "  0:01.0  1 note  channel 10  TIMB EVNT  2 loops\n"},
      {details_of(7200, 5, {1, 3, 4, 11, 12, 16}, 1),
       "  1:00.0  5 notes  channels 1,3-4,11-12,16  TIMB EVNT  1 loop\n"},
      {details_of(6, 1, {2}, 0, false, false),
       "  0:00.1  1 note  channel 2  TIMB EVNT  not playable\n"},
      {incomplete(details_of(240, 2, {1})),
       "  0:02.0  2 notes  channel 1  TIMB EVNT  incomplete\n"},
      {cut_short(details_of(240, 2, {1}, 1), true),
       "  0:02.0  2 notes  channel 1  TIMB EVNT  1 loop  cut short\n"},
      {cut_short(details_of(0, 0, {}), false),
       "  0:00.0  0 notes  no channels  TIMB EVNT  cut short  not playable\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(details_line(c.details), c.expected);
}

TEST(JsonRecord, HoldsEveryFieldOfTheSong) {
  SongRecord record;
  record.source = "d/\"odd\" caf\xE9.DAT";
  record.index = 12;
  record.song = Song{1000, 301};
  record.file = "d/odd000.xmi";
  record.details = details_of(240, 3, {1, 10}, 1, false);
  record.details->tempo = 500000;
  EXPECT_EQ(json_record(record),
            "{\"source\":\"d/\\\"odd\\\" "
            "caf\\u00e9.DAT\",\"archive\":null,\"member\":null,\"index\":12,\"position\":1006,"
            "\"length\":303,\"form_offset\":1000,\"form_length\":301,\"file\":\"d/odd000.xmi\","
            "\"midi_file\":null,\"audio_file\":null,\"truncated\":false,\"playable\":true,"
            "\"complete\":true,"
            "\"chunks\":[\"TIMB\",\"EVNT\"],\"duration\":2.000,\"notes\":3,\"channels\":[1,10],"
            "\"tempo\":500000,"
            "\"loops\":{\"count\":1,\"endless\":false}}\n");
  record.details.reset();  // too large to read
  record.truncated = true;
  const std::string unknown = json_record(record);
  EXPECT_NE(unknown.find("\"truncated\":true,\"playable\":null,\"complete\":null,\"chunks\":null,"
                         "\"duration\":null"),
            std::string::npos)
      << unknown;
  record.details = cut_short(details_of(240, 3, {1}), true);
  const std::string cut = json_record(record);
  EXPECT_NE(cut.find("\"truncated\":true,\"playable\":true,\"complete\":false,\"chunks\""),
            std::string::npos)
      << cut;
}

}  // namespace

}  // namespace sngcut
