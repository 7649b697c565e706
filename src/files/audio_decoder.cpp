/*
 * Turns an audio stream into planar float PCM. The constructor opens the input, sets up a codec
 * for the chosen stream and works out how long the audio should be at the asked rate. Later,
 * decode pumps packets through that codec into a PcmConverter, whose callback feeds the sink and
 * counts the frames. Both work on the same Parts, and decode reads the demuxer forward without
 * rewinding, so an object gives its audio once.
 */
#include "files/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string_view>

#include "files/ffmpeg_owned.h"

namespace files {
namespace {

// Containers whose stated length counts the frames of a whole file, and codecs that decode to
// exactly that many: an MP3's length is an estimate, an Opus stream's includes its pre-skip.
bool counts_its_frames(const AVFormatContext& format, AVCodecID codec) {
  const std::string_view container = format.iformat->name;
  const bool counted =
      container == "ogg" || container == "flac" || container == "wav" || container == "aiff";
  // Ogg passes the container test whatever it carries, so the codec is tested too; the bits per
  // sample are above 0 only for codecs that store samples at a fixed size, such as PCM.
  const bool whole = codec == AV_CODEC_ID_VORBIS || codec == AV_CODEC_ID_FLAC ||
                     av_get_exact_bits_per_sample(codec) > 0;
  return counted && whole && format.duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
}

}  // namespace

struct AudioDecoder::Parts {
  AudioInput input;
  int rate;
  // Built from the member `input`, so it must stay declared after it.
  DecoderInput opened;
  int stream_index = -1;
  OwnedCodec codec;
  std::uint64_t stated = 0;
  bool exact = false;

  Parts(const AudioInput& given, int asked_rate) : input(given), rate(asked_rate), opened(input) {}
};

AudioDecoder::AudioDecoder(const AudioInput& input, int sample_rate_hz)
    : parts_(std::make_unique<Parts>(input, sample_rate_hz)) {
  Parts& parts = *parts_;
  AVFormatContext* format = parts.opened.format();
  const AVCodec* decoder = nullptr;
  parts.stream_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (parts.stream_index < 0 || !decoder) fail_decoding(input, "it holds no audio");
  const AVStream& stream = *format->streams[parts.stream_index];
  parts.codec.reset(avcodec_alloc_context3(decoder));
  if (!parts.codec || avcodec_parameters_to_context(parts.codec.get(), stream.codecpar) < 0)
    fail_decoding(input, "its decoder cannot be set up");
  if (const int status = avcodec_open2(parts.codec.get(), decoder, nullptr); status < 0)
    fail_decoding(input, ffmpeg_error_text(status));
  const int file_rate = parts.codec->sample_rate;
  if (parts.codec->ch_layout.nb_channels <= 0 || file_rate <= 0)
    fail_decoding(input, "it holds no audio");
  if (file_rate < LOWEST_SOURCE_RATE || file_rate > HIGHEST_SOURCE_RATE)
    fail_decoding(input, "its sample rate is not supported");

  // Frames at the file's own rate first: a duration of 2500 in a 1/1000 time base at 44100 Hz
  // gives 110250. An unset duration is negative in FFmpeg and fails the tests above 0, which
  // leaves 0 for "not stated".
  std::int64_t frames = 0;
  if (stream.duration > 0 && stream.time_base.den > 0)
    frames = av_rescale_q(stream.duration, stream.time_base, {1, file_rate});
  else if (format->duration > 0)
    frames = av_rescale(format->duration, file_rate, AV_TIME_BASE);
  parts.stated = frames > 0
                     ? frames_at_rate(static_cast<std::uint64_t>(frames), file_rate, sample_rate_hz)
                     : 0;
  // A length taken from the container's overall duration is never exact: the stream must state its
  // own.
  parts.exact =
      parts.stated > 0 && stream.duration > 0 && counts_its_frames(*format, parts.codec->codec_id);
}

AudioDecoder::~AudioDecoder() = default;

size_t AudioDecoder::channel_count() const {
  return static_cast<size_t>(parts_->codec->ch_layout.nb_channels);
}

std::uint64_t AudioDecoder::stated_frames() const { return parts_->stated; }

bool AudioDecoder::states_exact_length() const { return parts_->exact; }

void AudioDecoder::decode(const PcmSink& sink, const LengthCheck& check) {
  Parts& parts = *parts_;
  AVCodecContext* codec = parts.codec.get();
  const size_t channels = channel_count();
  check(channels, parts.stated);
  std::uint64_t made = 0;
  // With 100000 frames stated, the first check during decoding comes once 362144 are made; if a
  // run ends at 363000, the next is due at 625144.
  std::uint64_t next_check = parts.stated + LENGTH_CHECK_FRAMES;
  PcmConverter converter(parts.input, codec->ch_layout, parts.rate,
                         [&](const float* const* planes, size_t frames) {
                           sink(planes, frames);
                           made += frames;
                           if (made < next_check) return;
                           next_check = made + LENGTH_CHECK_FRAMES;
                           check(channels, made);
                         });
  OwnedPacket packet(av_packet_alloc());
  OwnedFrame frame(av_frame_alloc());
  if (!packet || !frame) fail_decoding(parts.input, "out of memory");
  // One packet may yield several frames or none, so the codec is emptied after each packet it
  // accepts.
  const auto drain = [&] {
    while (avcodec_receive_frame(codec, frame.get()) == 0) {
      converter.take(*frame);
      av_frame_unref(frame.get());
    }
  };
  AVFormatContext* format = parts.opened.format();
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == parts.stream_index && avcodec_send_packet(codec, packet.get()) >= 0)
      drain();
    av_packet_unref(packet.get());
  }
  // A null packet tells the codec that the input has ended, so that it releases the frames it
  // still holds back; the converter is finished only after those.
  avcodec_send_packet(codec, nullptr);
  drain();
  converter.finish();
  if (made == 0) fail_decoding(parts.input, "it holds no audio");
}

}  // namespace files
