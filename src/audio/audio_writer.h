// The audio files of a run's songs, rendered on worker threads, one renderer each (renderer.h),
// while the run goes on finding songs; what each came to is handed back in the order the songs
// were given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/audio_song.h"
#include "audio/renderer.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

class AudioWriter {
 public:
  // What is done with a song's outcome, on the thread that gave the song; a failure it
  // returns stops the run.
  using Done = std::function<Failure(const AudioOutcome&)>;

  // Starts the workers, each loading its renderer once the renderers are seen to be possible
  // (the SoundFont a regular file); null with `*problem` ("FILE: reason") where one can't be
  // loaded, or where this build renders no audio. They write their files on `disk` while the
  // run makes its own there.
  static std::unique_ptr<AudioWriter> start(Disk& disk, const AudioSettings& settings,
                                            std::string* problem);
  explicit AudioWriter(RenderTarget target = RenderTarget::kSoundFont) : target_(target) {}
  virtual ~AudioWriter() = default;

  // What renders the songs, as the settings chose it.
  RenderTarget target() const { return target_; }
  // Queues the song. Waits while enough songs are queued, handing out what the oldest came to;
  // returns the first failure so far, after which no song is rendered any more.
  virtual Failure add(AudioSong song, Done done) = 0;
  // Waits for every song queued and hands out what each came to; the first failure.
  virtual Failure finish() = 0;

 private:
  RenderTarget target_;
};

}  // namespace sngcut
