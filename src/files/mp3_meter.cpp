/*
 * Turns MP3 bytes into loudness and true-peak figures without keeping the audio. The bytes given
 * to add go through a parser that cuts them into whole MP3 frames, and each of these is decoded
 * and drained into both meters at once. Two counters last from call to call: skip, for the delay
 * at the start, and left, for the samples still due. Bytes must come in stream order, and finish
 * once after them, as it ends the decoder's input.
 */
#include "files/mp3_meter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <loudness_api.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/ffmpeg_owned.h"
#include "host/command.h"

namespace files {
namespace {

constexpr int CHANNELS = 2;
// FFmpeg's MP3 decoder puts out this many frames before the first one encoded.
constexpr int DECODER_DELAY = 528 + 1;

struct ParserClose {
  void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct LoudnessFree {
  void operator()(dsp_loudness_meter* meter) const { dsp_loudness_meter_free(meter); }
};
struct TruePeakFree {
  void operator()(dsp_true_peak_meter* meter) const { dsp_true_peak_meter_free(meter); }
};

[[noreturn]] void fail(const std::string& reason) {
  throw host::CommandError("The MP3 could not be measured: " + reason);
}

}  // namespace

struct Mp3Meter::Decoding {
  std::unique_ptr<AVCodecParserContext, ParserClose> parser;
  OwnedCodec codec;
  OwnedPacket packet{av_packet_alloc()};
  OwnedFrame frame{av_frame_alloc()};
  std::unique_ptr<dsp_loudness_meter, LoudnessFree> loudness;
  std::unique_ptr<dsp_true_peak_meter, TruePeakFree> true_peak;
  std::size_t skip;           // decoded frames still to pass over
  std::size_t left;           // encoded frames still to measure
  std::vector<float> planar;  // one decoded frame, the channels one after the other

  // Measures the decoded frames the decoder has ready.
  void drain() {
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      measure(*frame);
      av_frame_unref(frame.get());
    }
  }

  void measure(const AVFrame& decoded) {
    if (decoded.format != AV_SAMPLE_FMT_FLTP || decoded.ch_layout.nb_channels != CHANNELS)
      fail("the decoder put out another sample format");
    auto count = static_cast<std::size_t>(decoded.nb_samples);
    // With an encoder delay of 576, skip starts at 576 + 529 = 1105: a first decoded frame of 1152
    // leaves 47 to measure, and the next is measured from its start. Once left is 0, what follows
    // is padding and is dropped.
    std::size_t from = std::min(skip, count);
    skip -= from;
    count = std::min(count - from, left);
    if (count == 0) return;
    planar.resize(CHANNELS * count);
    for (int c = 0; c < CHANNELS; ++c) {
      const auto* plane = reinterpret_cast<const float*>(decoded.extended_data[c]) + from;
      std::copy(plane, plane + count, planar.begin() + static_cast<std::ptrdiff_t>(c * count));
    }
    dsp_loudness_meter_add(loudness.get(), planar.data(), count, count);
    if (dsp_true_peak_meter_add(true_peak.get(), planar.data(), count, count) != DSP_OK)
      fail("out of memory");
    left -= count;
  }

  void parse(const std::uint8_t* data, int size) {
    // An empty input flushes the parser: it then answers the frame it still holds.
    do {
      std::uint8_t* out = nullptr;
      int out_size = 0;
      const int used = av_parser_parse2(parser.get(), codec.get(), &out, &out_size, data, size,
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) fail("its frames could not be read");
      data += used;
      size -= used;
      if (out_size > 0) {
        // The packet only borrows these bytes from the parser or the caller, so it is sent before
        // the next turn of the loop can change them.
        packet->data = out;
        packet->size = out_size;
        if (avcodec_send_packet(codec.get(), packet.get()) == 0) drain();
      }
      // No bytes used and no frame made means no progress, and going on would loop for ever.
      if (used == 0 && out_size == 0) break;
    } while (size > 0);
  }
};

Mp3Meter::Mp3Meter(int sample_rate_hz, std::size_t frame_count, int encoder_delay)
    : decoding_(std::make_unique<Decoding>()) {
  Decoding& d = *decoding_;
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MP3);
  if (!decoder) fail("there is no MP3 decoder");
  d.parser.reset(av_parser_init(AV_CODEC_ID_MP3));
  d.codec.reset(avcodec_alloc_context3(decoder));
  d.loudness.reset(dsp_loudness_meter_new(CHANNELS, frame_count, sample_rate_hz));
  d.true_peak.reset(dsp_true_peak_meter_new(CHANNELS, frame_count));
  // One check covers the packet and frame of the member initialisers too; decoding_ already owns
  // everything, so a throw frees what was made.
  if (!d.parser || !d.codec || !d.packet || !d.frame || !d.loudness || !d.true_peak)
    fail("out of memory");
  if (avcodec_open2(d.codec.get(), decoder, nullptr) < 0) fail("its decoder cannot be set up");
  d.skip = static_cast<std::size_t>(encoder_delay + DECODER_DELAY);
  d.left = frame_count;
}

Mp3Meter::~Mp3Meter() = default;

void Mp3Meter::add(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) decoding_->parse(bytes.data(), static_cast<int>(bytes.size()));
}

Mp3Figures Mp3Meter::finish() {
  Decoding& d = *decoding_;
  // The order matters: the parser gives up its last frame, the null packet then tells the decoder
  // that no more will come, and drain gets the frames it held back.
  d.parse(nullptr, 0);
  avcodec_send_packet(d.codec.get(), nullptr);
  d.drain();
  if (d.left > 0) fail("it holds fewer samples than were encoded");
  const double peak = dsp_true_peak_meter_result(d.true_peak.get());
  // The tiny addend keeps log10 away from zero: silence gives about -240 dB, a peak of 0.5 about
  // -6.02.
  return {dsp_loudness_meter_result(d.loudness.get()), 20 * std::log10(peak + 1e-12)};
}

}  // namespace files
