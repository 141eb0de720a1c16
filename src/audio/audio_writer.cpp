// The workers that render and encode songs, a bounded queue of them, and the outcomes handed
// back in order on the run's thread.
#include "audio/audio_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "adlib/vgm_song.h"
#include "audio/audio_libraries.h"
#include "audio/encoder.h"
#include "audio/opl_synthesizer.h"
#include "audio/song_ending.h"
#include "audio/synthesizer.h"
#include "platform/interrupt.h"
#include "songfile/song_file.h"

namespace sngcut {

namespace {

// Songs queued for each worker: enough to keep them busy, few enough to bound the memory
// their MIDI files take.
constexpr size_t kSongsQueuedPerWorker = 2;

struct Job {
  AudioSong song;
  AudioWriter::Done done;
  AudioOutcome outcome;
  bool finished = false;  // under the pool's lock
};

class AudioPool : public AudioWriter {
 public:
  AudioPool(Disk& disk, const AudioSettings& settings) : settings_(settings), disk_(disk) {}
  ~AudioPool() override;

  // Starts the workers and waits until each has loaded the SoundFont; "" when all have.
  std::string begin();

  Failure add(AudioSong song, Done done) override;
  Failure finish() override;

 private:
  // One worker's instrument: FluidSynth, the AdLib chip, or none for VGM files.
  struct Instrument {
    std::unique_ptr<Synthesizer> soundfont;
    std::unique_ptr<OplSynthesizer> adlib;
  };
  // Loads the worker's instrument; "" where it could be, else why not.
  std::string load(Instrument* instrument) const;
  void work(size_t index);
  void render(Instrument& instrument, DiskWriter& disk, Job& job);
  void write_vgm(DiskWriter& disk, Job& job);
  // Hands out the outcome of the oldest job, waiting for it if `wait`; false if it isn't done.
  bool hand_out_oldest(bool wait);

  AudioSettings settings_;
  Disk& disk_;  // the run's too, whose calls may come from several threads at once
  std::atomic<bool> cancel_{false};

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job*> waiting_;                 // not started, oldest first
  std::deque<std::unique_ptr<Job>> queued_;  // not handed out, oldest first
  size_t loaded_ = 0;                        // workers that have tried to load
  std::string load_problem_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  Failure failure_;
};

AudioPool::~AudioPool() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    waiting_.clear();
  }
  cancel_ = true;
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::string AudioPool::begin() {
  {
    // The workers get no signal: the run's thread handles them, removing their files too.
    InterruptBlock block;
    for (int32_t i = 0; i < settings_.threads; ++i) workers_.emplace_back([this, i] { work(i); });
  }
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [&] { return loaded_ == workers_.size(); });
  return load_problem_;
}

std::string AudioPool::load(Instrument* instrument) const {
  if (settings_.format == AudioFormat::kVgm) return "";
  const int32_t rate = audio_sample_rate(settings_.format);
  std::string problem;
  if (settings_.synth == Synth::kAdlib) {
    instrument->adlib = OplSynthesizer::load(rate, &problem);
    return instrument->adlib ? "" : "--synth=adlib: " + problem;
  }
  instrument->soundfont = Synthesizer::load(settings_.soundfont.path, rate, &problem);
  return instrument->soundfont ? "" : soundfont_named(settings_.soundfont) + ": " + problem;
}

void AudioPool::work(size_t) {
  Instrument instrument;
  const std::string problem = load(&instrument);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!problem.empty() && load_problem_.empty()) load_problem_ = problem;
    ++loaded_;
  }
  changed_.notify_all();
  if (!problem.empty()) return;
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [&] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    if (settings_.format == AudioFormat::kVgm) {
      write_vgm(disk_, *job);
    } else {
      render(instrument, disk_, *job);
    }
    {
      const std::lock_guard<std::mutex> hold(lock_);
      job->finished = true;
    }
    changed_.notify_all();
  }
}

// The song file a VGM is written to as it is made, its header filled in at the end.
class VgmFileOutput : public adlib::VgmOutput {
 public:
  explicit VgmFileOutput(SongFile& file) : file_(file) {}
  bool append(const uint8_t* data, size_t size) override { return file_.take(data, size); }
  bool write_header(const uint8_t* data, size_t size) override {
    return file_.write_at(0, data, size);
  }

 private:
  SongFile& file_;
};

// Whether the song's notes are all on channels the AdLib leaves silent, which is said instead
// of a silent file.
bool plays_silent_channels(const AudioSong& song, AudioOutcome* outcome) {
  outcome->silent_channels =
      adlib::channels_left_silent(song.form_data.data(), song.form_data.size());
  return !outcome->silent_channels.empty();
}

void AudioPool::write_vgm(DiskWriter& disk, Job& job) {
  AudioOutcome& outcome = job.outcome;
  const AudioSong& song = job.song;
  if (plays_silent_channels(song, &outcome)) return;
  SongFile file(disk);
  file.keep_existing(settings_.keep_existing);
  if ((outcome.failure = file.create(song.name, *song.sources, song.source))) return;
  // Put there since the run looked: kept, and not written.
  if ((outcome.kept = file.kept())) return;
  adlib::VgmSongSettings vgm;
  vgm.longest_tick = static_cast<uint64_t>(settings_.max_length_seconds) * 120;
  vgm.fade_ticks = static_cast<uint64_t>(settings_.fade_seconds) * 120;
  // What a VGM player shows: the song and its source as the audio files' tags name them.
  vgm.tags = adlib::vgm_tags(song.tags.title, song.tags.album, song.tags.comment, settings_.chip,
                             "sngcut " SNGCUT_VERSION);
  VgmFileOutput output(file);
  const adlib::VgmSong written = adlib::write_vgm_song(
      song.form_data.data(), song.form_data.size(), *settings_.bank, settings_.chip, vgm, output);
  outcome.missing_timbres = written.play.missing;
  outcome.used_timbres = written.play.used;
  outcome.lists_timbres = written.play.has_timbre_list;
  if (!written.play.playable) {
    outcome.unplayable = true;
    return;
  }
  if (!written.written) {
    outcome.failure = file.write_failure();
    return;
  }
  outcome.cut = written.cut;
  outcome.vgm_full = written.full;
  if ((outcome.failure = file.commit())) return;
  if ((outcome.kept = file.kept())) return;
  outcome.file = song.name;
  outcome.seconds = static_cast<double>(written.samples) / adlib::kVgmSampleRate;
}

void AudioPool::render(Instrument& instrument, DiskWriter& disk, Job& job) {
  AudioOutcome& outcome = job.outcome;
  if (instrument.adlib && plays_silent_channels(job.song, &outcome)) return;
  SongFile file(disk);
  file.keep_existing(settings_.keep_existing);
  if ((outcome.failure = file.create(job.song.name, *job.song.sources, job.song.source))) return;
  // Put there since the run looked: kept, and not rendered.
  if ((outcome.kept = file.kept())) return;
  AudioEncoder encoder(file, settings_.format);
  // The longest a render may be: the cut, and the release after a song that ends before it.
  const int64_t most_frames =
      (int64_t{settings_.max_length_seconds} + 60) * audio_sample_rate(settings_.format);
  const int32_t rate = audio_sample_rate(settings_.format);
  if (instrument.adlib) {
    // The driver plays the song to its own end, which may be past the MIDI file's: the music
    // lasts until then, and fades into a cut there as the SoundFont's does.
    job.song.music_end =
        std::max(job.song.music_end,
                 adlib::latest_end_tick(job.song.form_data.data(), job.song.form_data.size(),
                                        job.song.endless_plays));
  }
  const EndingPlan plan =
      plan_ending(job.song, rate, settings_.fade_seconds, settings_.max_length_seconds);
  // The loop marked on the frames the music plays it at, unless the render is cut before.
  std::optional<LoopFrames> loop;
  if (job.song.loop_start && job.song.loop_end && !plan.stop_is_cut) {
    const int64_t start = music_frame(*job.song.loop_start, rate);
    loop = LoopFrames{start, music_frame(*job.song.loop_end, rate) - start};
  }
  if (!encoder.open(job.song.tags, settings_.quality, most_frames, loop)) {
    outcome.failure = file.write_failure();
    if (!outcome.failure.error) outcome.failure.detail = "can't be encoded";
    return;
  }
  uint64_t written = 0;
  SongEnding ending(plan, [&](const float* samples, size_t frames) {
    written += frames;
    return encoder.write(samples, frames);
  });
  const FrameOutput to_ending = [&](const float* samples, size_t frames) {
    return ending.take(samples, frames);
  };
  Synthesizer::Played played;
  if (instrument.adlib) {
    adlib::OplPlay play;
    played = instrument.adlib->play(job.song.form_data.data(), job.song.form_data.size(),
                                    *settings_.bank, settings_.chip, job.song.endless_plays,
                                    UINT64_MAX, to_ending, cancel_, &play);
    outcome.missing_timbres = play.missing;
    outcome.used_timbres = play.used;
    outcome.lists_timbres = play.has_timbre_list;
  } else {
    played = instrument.soundfont->play(job.song.smf, to_ending, cancel_);
  }
  job.song.smf = {};
  job.song.form_data = {};
  if (played == Synthesizer::Played::kUnplayable) {
    outcome.unplayable = true;
    return;
  }
  // Stopped where the ending is reached, which is no failure.
  const bool whole = played == Synthesizer::Played::kWhole || (ending.reached() && !cancel_);
  ending.finish();
  if (!whole || !encoder.close()) {
    if (!cancel_) outcome.failure = file.write_failure();
    return;
  }
  outcome.cut = ending.cut();
  if ((outcome.failure = file.commit())) return;
  if ((outcome.kept = file.kept())) return;
  outcome.file = job.song.name;
  outcome.seconds = static_cast<double>(written) / rate;
}

bool AudioPool::hand_out_oldest(bool wait) {
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (queued_.empty()) return false;
    if (wait) changed_.wait(hold, [&] { return queued_.front()->finished; });
    if (!queued_.front()->finished) return false;
    job = std::move(queued_.front());
    queued_.pop_front();
  }
  if (!failure_ && job->outcome.failure) failure_ = job->outcome.failure;
  if (!failure_) failure_ = job->done(job->outcome);
  if (failure_) {
    // No more songs are rendered; those under way stop, and end as workers do.
    const std::lock_guard<std::mutex> hold(lock_);
    for (Job* waiting : waiting_) waiting->finished = true;
    waiting_.clear();
    cancel_ = true;
  }
  return true;
}

Failure AudioPool::add(AudioSong song, Done done) {
  if (failure_) return failure_;
  auto job = std::make_unique<Job>();
  job->song = std::move(song);
  job->done = std::move(done);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    waiting_.push_back(job.get());
    queued_.push_back(std::move(job));
  }
  changed_.notify_all();
  const size_t most = kSongsQueuedPerWorker * workers_.size();
  while (hand_out_oldest(queued_.size() > most)) {
  }
  return failure_;
}

Failure AudioPool::finish() {
  while (hand_out_oldest(true)) {
  }
  return failure_;
}

}  // namespace

std::unique_ptr<AudioWriter> AudioWriter::start(Disk& disk, const AudioSettings& settings,
                                                std::string* problem) {
  // A VGM file needs neither library, the AdLib no SoundFont.
  const bool vgm = settings.format == AudioFormat::kVgm;
  if (!vgm && !load_audio_libraries(problem)) return nullptr;
  if (!vgm) {
    *problem = unwritable_format(settings.format);
    if (!problem->empty()) return nullptr;
  }
  const std::string unloadable = vgm || settings.synth == Synth::kAdlib
                                     ? std::string()
                                     : soundfont_problem(disk, settings.soundfont.path);
  if (!unloadable.empty()) {
    *problem = soundfont_named(settings.soundfont) + ": " + unloadable;
    return nullptr;
  }
  auto pool = std::make_unique<AudioPool>(disk, settings);
  *problem = pool->begin();
  if (!problem->empty()) return nullptr;
  return pool;
}

}  // namespace sngcut
