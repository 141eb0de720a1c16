// libsndfile through its virtual I/O, into the song file that appears whole or not at all.
#include "audio/encoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace {

int sndfile_format(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioFormat::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::kOgg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::kOpus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case AudioFormat::kMp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

AudioEncoder& encoder(void* user_data) {
  return *static_cast<AudioEncoder*>(user_data);
}

sf_count_t file_length(void* user_data) {
  return encoder(user_data).length();
}

sf_count_t file_seek(sf_count_t offset, int whence, void* user_data) {
  AudioEncoder& out = encoder(user_data);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? out.position() : out.length();
  if (base + offset < 0) return -1;
  out.seek(base + offset);
  return out.position();
}

// Nothing is read back: the formats written need only to write and seek.
sf_count_t file_read(void*, sf_count_t, void*) {
  return 0;
}

sf_count_t file_write(const void* data, sf_count_t size, void* user_data) {
  return encoder(user_data).put(data, size);
}

sf_count_t file_tell(void* user_data) {
  return encoder(user_data).position();
}

SF_VIRTUAL_IO virtual_io = {file_length, file_seek, file_read, file_write, file_tell};

}  // namespace

AudioEncoder::AudioEncoder(SongFile& file, AudioFormat format) : file_(file), format_(format) {}

AudioEncoder::~AudioEncoder() {
  if (sndfile_ != nullptr) sf_close(static_cast<SNDFILE*>(sndfile_));
}

int64_t AudioEncoder::put(const void* data, int64_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Over what is there first, then on at the end.
  const int64_t over = std::min(size, std::max<int64_t>(length_ - position_, 0));
  if (position_ > length_) failed_ = true;  // a hole: no format written leaves one
  if (failed_) return 0;
  if (over > 0 && !file_.write_at(position_, bytes, static_cast<size_t>(over))) {
    failed_ = true;
    return 0;
  }
  if (size > over && !file_.take(bytes + over, static_cast<size_t>(size - over))) {
    failed_ = true;
    return over;
  }
  position_ += size;
  length_ = std::max(length_, position_);
  return size;
}

bool AudioEncoder::open() {
  SF_INFO info{};
  info.samplerate = audio_sample_rate(format_);
  info.channels = 2;
  info.format = sndfile_format(format_);
  SNDFILE* sndfile = sf_open_virtual(&virtual_io, SFM_WRITE, &info, this);
  if (sndfile == nullptr) return false;
  sndfile_ = sndfile;
  // As fluidsynth's file render converts: floats of -1 to 1, clipped where they go beyond.
  sf_command(sndfile, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  sf_command(sndfile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return !failed_;
}

bool AudioEncoder::write(const float* samples, size_t frames) {
  const auto count = static_cast<sf_count_t>(frames);
  return !failed_ && sf_writef_float(static_cast<SNDFILE*>(sndfile_), samples, count) == count &&
         !failed_;
}

bool AudioEncoder::close() {
  SNDFILE* sndfile = static_cast<SNDFILE*>(sndfile_);
  sndfile_ = nullptr;
  return sf_close(sndfile) == 0 && !failed_;
}
