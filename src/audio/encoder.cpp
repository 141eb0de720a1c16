// libsndfile through its virtual I/O, into the song file that appears whole or not at all.
#include "audio/encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_libraries.h"

namespace sngcut {

namespace {

// libsndfile's container and encoding for each of the table's encodings of sound.
constexpr struct {
  Encoding encoding;
  int sndfile_format;
} kSndfileFormats[] = {
    {Encoding::kWavPcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {Encoding::kFlacPcm16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {Encoding::kOggVorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {Encoding::kOggOpus, SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {Encoding::kMp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// 0 for what is no sound.
int sndfile_format(Encoding encoding) {
  for (const auto& entry : kSndfileFormats) {
    if (entry.encoding == encoding) return entry.sndfile_format;
  }
  return 0;
}

// libsndfile's compression level (0 the least compressed, the best heard, to 1) for `quality`
// (0 to 10, 10 the best), over the format's reach; none for the lossless formats.
std::optional<double> compression_level(const AudioFormatInfo& format, int32_t quality) {
  if (!format.lossy) return std::nullopt;
  const double best = static_cast<double>(std::clamp(quality, 0, 10)) / 10.0;
  return 1.0 - best * format.quality_reach;
}

AudioEncoder& encoder(void* user_data) {
  return *static_cast<AudioEncoder*>(user_data);
}

sf_count_t file_length(void* user_data) {
  return encoder(user_data).length();
}

sf_count_t file_seek(sf_count_t offset, int whence, void* user_data) {
  AudioEncoder& out = encoder(user_data);
  const sf_count_t base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? out.position()
                                               : out.length();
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

// Where libsndfile's own conversion of floats to 16 bits lands, for FLAC: its FLAC encoder
// rounds floats otherwise than its PCM writer does, and a FLAC file is to decode to the WAV's
// samples. A raw stream of 16-bit samples written into memory, taken out after each write.
struct PcmBytes {
  std::vector<uint8_t> bytes;
};

sf_count_t pcm_length(void* user_data) {
  return static_cast<sf_count_t>(static_cast<PcmBytes*>(user_data)->bytes.size());
}
sf_count_t pcm_seek(sf_count_t, int, void* user_data) {
  return pcm_length(user_data);
}
sf_count_t pcm_write(const void* data, sf_count_t size, void* user_data) {
  std::vector<uint8_t>& bytes = static_cast<PcmBytes*>(user_data)->bytes;
  const auto* from = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), from, from + size);
  return size;
}

SF_VIRTUAL_IO pcm_io = {pcm_length, pcm_seek, file_read, pcm_write, pcm_length};

}  // namespace

// libsndfile's float-to-16-bit conversion, as its WAV writer makes it.
class SampleConverter {
 public:
  SampleConverter() {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_CPU;
    sndfile_ = audio_libraries().sf_open_virtual(&pcm_io, SFM_WRITE, &info, &out_);
    if (sndfile_ == nullptr) return;
    audio_libraries().sf_command(sndfile_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    audio_libraries().sf_command(sndfile_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  ~SampleConverter() {
    if (sndfile_ != nullptr) audio_libraries().sf_close(sndfile_);
  }
  bool ready() const { return sndfile_ != nullptr; }
  // The frames as 16-bit samples; null where the conversion failed.
  const short* convert(const float* samples, size_t frames) {
    out_.bytes.clear();
    const auto count = static_cast<sf_count_t>(frames);
    if (audio_libraries().sf_writef_float(sndfile_, samples, count) != count) return nullptr;
    if (out_.bytes.size() != frames * 2 * sizeof(short)) return nullptr;
    shorts_.resize(frames * 2);
    std::memcpy(shorts_.data(), out_.bytes.data(), out_.bytes.size());
    return shorts_.data();
  }

 private:
  SNDFILE* sndfile_ = nullptr;
  PcmBytes out_;
  std::vector<short> shorts_;
};

AudioEncoder::AudioEncoder(SongFile& file, AudioFormat format)
    : file_(file), format_(audio_format_info(format)) {
  if (format_.encoding == Encoding::kFlacPcm16) converter_ = std::make_unique<SampleConverter>();
}

AudioEncoder::~AudioEncoder() {
  if (sndfile_ != nullptr) audio_libraries().sf_close(static_cast<SNDFILE*>(sndfile_));
}

int64_t AudioEncoder::put(const void* data, int64_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  PatchedWrite patched;
  if (loop_tags_ && !failed_) {
    patched = loop_tags_->patch(bytes, static_cast<size_t>(size), position_);
    if (!patched.bytes.empty()) bytes = patched.bytes.data();
    if (patched.crc_at >= 0 && !file_.write_at(patched.crc_at, patched.crc, 4)) failed_ = true;
  }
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

bool AudioEncoder::open(const AudioTags& tags, int32_t quality, int64_t most_frames,
                        const std::optional<LoopFrames>& loop) {
  SF_INFO info{};
  info.samplerate = format_.sample_rate;
  info.channels = 2;
  info.format = sndfile_format(format_.encoding);
  // A plain WAV's sizes are 32 bits, which a render past 4 GiB would wrap: RF64 where one may
  // (a cut longer than 6.7 hours), which stays a WAV if it ends below that.
  constexpr int64_t kWavDataMost = (int64_t{1} << 32) - 4096;  // room for the header's chunks
  const bool rf64 = format_.encoding == Encoding::kWavPcm16 && most_frames > kWavDataMost / 4;
  if (rf64) info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
  if (converter_ && !converter_->ready()) return false;
  SNDFILE* sndfile = audio_libraries().sf_open_virtual(&virtual_io, SFM_WRITE, &info, this);
  if (sndfile == nullptr) return false;
  sndfile_ = sndfile;
  // As fluidsynth's file render converts: floats of -1 to 1, clipped where they go beyond.
  audio_libraries().sf_command(sndfile, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  audio_libraries().sf_command(sndfile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (rf64) audio_libraries().sf_command(sndfile, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  if (std::optional<double> level = compression_level(format_, quality)) {
    audio_libraries().sf_command(sndfile, SFC_SET_COMPRESSION_LEVEL, &*level, sizeof *level);
  }
  // Before the first frame: the Ogg and FLAC writers put their comments in the stream's header.
  const struct {
    int type;
    const std::string& text;
  } strings[] = {{SF_STR_TITLE, tags.title},
                 {SF_STR_ALBUM, tags.album},
                 {SF_STR_TRACKNUMBER, tags.track_number},
                 {SF_STR_COMMENT, tags.comment}};
  for (const auto& string : strings) {
    if (!string.text.empty()) {
      audio_libraries().sf_set_string(sndfile, string.type, string.text.c_str());
    }
  }
  if (loop) mark_loop(sndfile, *loop);
  return !failed_;
}

void AudioEncoder::mark_loop(void* sndfile, const LoopFrames& loop) {
  if (format_.loop_mark == LoopMark::kSmplChunk) {
    // A smpl chunk of one forward loop, which plays on for ever; libsndfile takes the frame after
    // the loop, and writes its last one, as the chunk has it.
    SF_INSTRUMENT instrument{};
    instrument.gain = 1;
    instrument.basenote = 60;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = static_cast<uint32_t>(loop.start);
    instrument.loops[0].end = static_cast<uint32_t>(loop.start + loop.length);
    instrument.loops[0].count = 0;
    audio_libraries().sf_command(static_cast<SNDFILE*>(sndfile), SFC_SET_INSTRUMENT, &instrument,
                                 sizeof instrument);
    return;
  }
  if (format_.loop_mark != LoopMark::kVorbisComments) return;
  // Two fields libsndfile writes carry the comments, written over as they go by.
  audio_libraries().sf_set_string(static_cast<SNDFILE*>(sndfile), SF_STR_COPYRIGHT,
                                  kLoopStartStandIn);
  audio_libraries().sf_set_string(static_cast<SNDFILE*>(sndfile), SF_STR_LICENSE,
                                  kLoopLengthStandIn);
  loop_tags_ = std::make_unique<LoopTagWriter>(loop);
}

bool AudioEncoder::write(const float* samples, size_t frames) {
  const auto count = static_cast<sf_count_t>(frames);
  if (converter_) {
    const short* converted = converter_->convert(samples, frames);
    return converted != nullptr && !failed_ &&
           audio_libraries().sf_writef_short(static_cast<SNDFILE*>(sndfile_), converted, count) ==
               count &&
           !failed_;
  }
  return !failed_ &&
         audio_libraries().sf_writef_float(static_cast<SNDFILE*>(sndfile_), samples, count) ==
             count &&
         !failed_;
}

bool AudioEncoder::close() {
  SNDFILE* sndfile = static_cast<SNDFILE*>(sndfile_);
  sndfile_ = nullptr;
  // A loop whose comments did not go by as they should is no loop marked: no file.
  const bool marked = !loop_tags_ || loop_tags_->done();
  return audio_libraries().sf_close(sndfile) == 0 && !failed_ && marked;
}

}  // namespace sngcut
