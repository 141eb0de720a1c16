// Encodes float frames into a song file with libsndfile, as they come: WAV and FLAC of 16-bit
// samples, Ogg Vorbis, Opus, MP3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/audio_format.h"
#include "audio/audio_song.h"
#include "audio/loop_tags.h"
#include "songfile/song_file.h"

namespace sngcut {

class SampleConverter;

class AudioEncoder {
 public:
  // Writes into `file`, which must have been created, the format's sound as its row of the table
  // says; the frames are stereo at the format's rate.
  AudioEncoder(SongFile& file, AudioFormat format);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // False where libsndfile can't write the format, or the file refused its header. The tags
  // go in as the format keeps them (a WAV's LIST INFO chunk, Vorbis comments, ID3v2 for MP3);
  // `quality` (0 to 10, 10 the best) sets the lossy formats' compression. A WAV of at most
  // `most_frames` is a plain one where that fits in 4 GiB, else RF64 (a plain WAV again if it
  // ends below 4 GiB, in the extensible form RF64 takes), whose sizes don't wrap.
  // With `loop`, the loop is marked: a WAV's smpl chunk, LOOPSTART and LOOPLENGTH comments in
  // FLAC, Ogg and Opus (MP3 none).
  bool open(const AudioTags& tags, int32_t quality, int64_t most_frames,
            const std::optional<LoopFrames>& loop = std::nullopt);
  // Converts and writes the frames: to 16 bits as libsndfile does, clipped. False once a write
  // failed.
  bool write(const float* samples, size_t frames);
  // Ends the stream and fills in the header; false where that failed.
  bool close();

  // The virtual file libsndfile writes through: appended to the song file, or written over
  // what is there (a header).
  int64_t length() const { return length_; }
  int64_t position() const { return position_; }
  void seek(int64_t position) { position_ = position; }
  int64_t put(const void* data, int64_t size);

 private:
  void mark_loop(void* sndfile, const LoopFrames& loop);
  SongFile& file_;
  const AudioFormatInfo& format_;
  void* sndfile_ = nullptr;                     // SNDFILE*
  std::unique_ptr<SampleConverter> converter_;  // for FLAC
  std::unique_ptr<LoopTagWriter> loop_tags_;    // FLAC, Ogg and Opus with a loop marked
  int64_t length_ = 0;
  int64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace sngcut
