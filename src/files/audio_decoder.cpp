#include "files/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace files {
namespace {

constexpr int IO_BUFFER_BYTES = 1 << 16;

struct FormatClose {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerFree {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

[[noreturn]] void fail(const AudioInput& input, const std::string& reason) {
  throw host::CommandError("Could not decode " + input.name + ": " + reason);
}

std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Bytes in memory as a seekable stream for the demuxer.
struct MemoryStream {
  const host::Bytes* bytes;
  std::int64_t at = 0;

  static int read(void* self, std::uint8_t* into, int size) {
    auto& stream = *static_cast<MemoryStream*>(self);
    const auto left = static_cast<std::int64_t>(stream.bytes->size()) - stream.at;
    if (left <= 0) return AVERROR_EOF;
    const auto count = static_cast<int>(std::min<std::int64_t>(size, left));
    std::memcpy(into, stream.bytes->data() + stream.at, static_cast<size_t>(count));
    stream.at += count;
    return count;
  }

  static std::int64_t seek(void* self, std::int64_t offset, int whence) {
    auto& stream = *static_cast<MemoryStream*>(self);
    const auto size = static_cast<std::int64_t>(stream.bytes->size());
    if (whence == AVSEEK_SIZE) return size;
    const std::int64_t from = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? stream.at
                              : (whence & ~AVSEEK_FORCE) == SEEK_END ? size
                                                                     : 0;
    if (from + offset < 0 || from + offset > size) return AVERROR(EINVAL);
    return stream.at = from + offset;
  }
};

struct Opened {
  std::unique_ptr<AVIOContext, IoFree> io;  // memory input only; outlives the format
  std::unique_ptr<AVFormatContext, FormatClose> format;
};

Opened open_input(const AudioInput& input, MemoryStream& memory) {
  Opened opened;
  AVFormatContext* format = avformat_alloc_context();
  if (!format) fail(input, "out of memory");
  if (input.bytes) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, &memory,
                                                  MemoryStream::read, nullptr, MemoryStream::seek)
                             : nullptr;
    if (!io) {
      av_free(buffer);
      avformat_free_context(format);
      fail(input, "out of memory");
    }
    opened.io.reset(io);
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // On failure the format context is freed by the call itself.
  const int status =
      avformat_open_input(&format, input.bytes ? nullptr : input.path.c_str(), nullptr, nullptr);
  if (status < 0) fail(input, error_text(status));
  opened.format.reset(format);
  if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
    fail(input, error_text(found));
  return opened;
}

std::uint64_t stated_frames(const AVFormatContext& format, const AVStream& stream, int rate) {
  if (stream.duration > 0 && stream.time_base.den > 0)
    return static_cast<std::uint64_t>(av_rescale_q(stream.duration, stream.time_base, {1, rate}));
  if (format.duration > 0)
    return static_cast<std::uint64_t>(av_rescale(format.duration, rate, AV_TIME_BASE));
  return 0;
}

// Converts decoded frames to planar float at the asked rate and keeps them.
class Keeper {
 public:
  Keeper(const AudioInput& input, const AVCodecContext& codec, int rate)
      : store_(static_cast<size_t>(codec.ch_layout.nb_channels)) {
    AVChannelLayout layout{};
    if (codec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&layout, codec.ch_layout.nb_channels);
    else
      av_channel_layout_copy(&layout, &codec.ch_layout);
    SwrContext* resampler = nullptr;
    const int status = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                           codec.sample_fmt, codec.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    resampler_.reset(resampler);
    if (status < 0 || swr_init(resampler) < 0) fail(input, "its sample format is not supported");
  }

  // A decoded frame, or null to flush what the resampler still holds.
  void take(const AVFrame* frame) {
    const int in_count = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(resampler_.get(), in_count);
    if (room <= 0) return;
    const size_t channels = store_.channel_count();
    if (scratch_.size() < channels * static_cast<size_t>(room))
      scratch_.resize(channels * static_cast<size_t>(room));
    std::vector<std::uint8_t*> planes(channels);
    for (size_t c = 0; c < channels; ++c)
      planes[c] = reinterpret_cast<std::uint8_t*>(scratch_.data() + c * static_cast<size_t>(room));
    const int made = swr_convert(
        resampler_.get(), planes.data(), room,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, in_count);
    if (made <= 0) return;
    std::vector<const float*> views(channels);
    for (size_t c = 0; c < channels; ++c)
      views[c] = scratch_.data() + c * static_cast<size_t>(room);
    store_.append(views.data(), false, static_cast<size_t>(made));
  }

  PcmStore& store() { return store_; }

 private:
  PcmStore store_;
  std::unique_ptr<SwrContext, ResamplerFree> resampler_;
  std::vector<float> scratch_;
};

void quiet_once() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

PcmStore decode_audio(const AudioInput& input, int sample_rate_hz, const LengthCheck& check) {
  if (input.bytes && input.bytes->empty()) fail(input, "the file is empty");
  quiet_once();
  MemoryStream memory{input.bytes};
  const Opened opened = open_input(input, memory);
  AVFormatContext* format = opened.format.get();
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) fail(input, "it holds no audio");
  const AVStream& stream = *format->streams[index];

  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0)
    fail(input, "its decoder cannot be set up");
  if (const int status = avcodec_open2(codec.get(), decoder, nullptr); status < 0)
    fail(input, error_text(status));
  if (codec->ch_layout.nb_channels <= 0 || codec->sample_rate <= 0)
    fail(input, "it holds no audio");
  check(static_cast<size_t>(codec->ch_layout.nb_channels),
        stated_frames(*format, stream, sample_rate_hz));

  Keeper keeper(input, *codec, sample_rate_hz);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) fail(input, "out of memory");
  const auto drain = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      keeper.take(frame.get());
      av_frame_unref(frame.get());
    }
  };
  // A damaged packet is passed over, as players do; reading ends at the first read failure.
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
      drain();
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(codec.get(), nullptr);
  drain();
  keeper.take(nullptr);
  if (keeper.store().frame_count() == 0) fail(input, "it holds no audio");
  return std::move(keeper.store());
}

}  // namespace files
