// The workers that hand songs to their renderers, a bounded queue of them, and the outcomes
// handed back in order on the run's thread.
#include "audio/audio_writer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/interrupt.h"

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
      : AudioWriter(settings.target), settings_(settings), disk_(disk) {}
  ~AudioPool() override;

  // Starts the workers and waits until each has loaded its renderer; "" when all have.
  std::string begin();

  Failure add(AudioSong song, Done done) override;
  Failure finish() override;

 private:
  void work(size_t index);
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

void AudioPool::work(size_t) {
  std::string problem;
  const std::unique_ptr<Renderer> renderer = load_renderer(settings_, &problem);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!renderer && load_problem_.empty()) load_problem_ = problem;
    ++loaded_;
  }
  changed_.notify_all();
  if (!renderer) return;
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [&] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    job->outcome = render_song(*renderer, job->song, disk_, settings_.keep_existing, cancel_);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      job->finished = true;
    }
    changed_.notify_all();
  }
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
  *problem = renderer_problem(disk, settings);
  if (!problem->empty()) return nullptr;
  auto pool = std::make_unique<AudioPool>(disk, settings);
  *problem = pool->begin();
  if (!problem->empty()) return nullptr;
  return pool;
}

}  // namespace sngcut
