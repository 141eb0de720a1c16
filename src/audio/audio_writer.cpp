// The workers that render and encode songs, a bounded queue of them, and the outcomes handed
// back in order on the run's thread.
#include "audio/audio_writer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "audio/audio_libraries.h"
#include "audio/encoder.h"
#include "audio/fade_out.h"
#include "audio/locked_disk.h"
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
  AudioPool(Disk& disk, const AudioSettings& settings)
      : settings_(settings), disk_(disk), run_view_(disk, disk_lock_) {}
  ~AudioPool() override;

  // Starts the workers and waits until each has loaded the SoundFont; "" when all have.
  std::string begin();

  Disk& run_disk() override { return run_view_; }
  Failure add(AudioSong song, Done done) override;
  Failure finish() override;

 private:
  void work(size_t index);
  void render(Synthesizer& synthesizer, DiskWriter& disk, Job& job);
  // Hands out the outcome of the oldest job, waiting for it if `wait`; false if it isn't done.
  bool hand_out_oldest(bool wait);

  AudioSettings settings_;
  Disk& disk_;
  std::mutex disk_lock_;
  LockedDisk run_view_;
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

void AudioPool::work(size_t) {
  std::string problem;
  std::unique_ptr<Synthesizer> synthesizer =
      Synthesizer::load(settings_.soundfont, audio_sample_rate(settings_.format), &problem);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!synthesizer && load_problem_.empty()) load_problem_ = settings_.soundfont + ": " + problem;
    ++loaded_;
  }
  changed_.notify_all();
  if (!synthesizer) return;
  LockedWriter disk(disk_, disk_lock_);
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [&] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    render(*synthesizer, disk, *job);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      job->finished = true;
    }
    changed_.notify_all();
  }
}

void AudioPool::render(Synthesizer& synthesizer, DiskWriter& disk, Job& job) {
  AudioOutcome& outcome = job.outcome;
  SongFile file(disk);
  if ((outcome.failure = file.create(job.song.name, *job.song.sources, job.song.source))) return;
  AudioEncoder encoder(file, settings_.format);
  if (!encoder.open()) {
    outcome.failure = file.write_failure();
    if (!outcome.failure.error) outcome.failure.detail = "can't be encoded";
    return;
  }
  const size_t fade_frames = job.song.fades
                                 ? static_cast<size_t>(settings_.fade_seconds) *
                                       static_cast<size_t>(audio_sample_rate(settings_.format))
                                 : 0;
  FadeOut fade(fade_frames,
               [&](const float* samples, size_t frames) { return encoder.write(samples, frames); });
  const Synthesizer::Played played = synthesizer.play(
      job.song.smf, [&](const float* samples, size_t frames) { return fade.take(samples, frames); },
      cancel_);
  job.song.smf = {};
  if (played == Synthesizer::Played::kUnplayable) {
    outcome.unplayable = true;
    return;
  }
  if (played == Synthesizer::Played::kStopped || !fade.finish() || !encoder.close()) {
    if (!cancel_) outcome.failure = file.write_failure();
    return;
  }
  if ((outcome.failure = file.commit())) return;
  outcome.file = job.song.name;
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
  if (!load_audio_libraries(problem)) return nullptr;
  auto pool = std::make_unique<AudioPool>(disk, settings);
  *problem = pool->begin();
  if (!problem->empty()) return nullptr;
  return pool;
}

}  // namespace sngcut
