// Decoded frames of any sample format, channel layout and rate, as planar float at one rate in
// one layout. A stream that changes its layout, format or rate midway (joined MP3s, chained
// Oggs) gets its converter set up anew at each change. Each stretch of one input rate comes out
// exactly as long as it lasts at the output rate, so that a length worked out from the input's
// frames is the length delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "files/decoder_input.h"

struct AVFrame;
struct SwrContext;

namespace files {

// Source rates no audio file uses: a header claiming one is damaged or made to harm.
constexpr int LOWEST_SOURCE_RATE = 1000;
constexpr int HIGHEST_SOURCE_RATE = 768000;

// Takes each run of converted frames, one plane per channel.
using PcmSink = std::function<void(const float* const* planes, size_t frames)>;

// The output frames a stretch of `frames` input frames at `from_rate` makes at `to_rate`.
std::uint64_t frames_at_rate(std::uint64_t frames, int from_rate, int to_rate);

class PcmConverter {
 public:
  // Output in `layout` (an unspecified order takes the default one of its channel count) at
  // `rate`; failures name `input`.
  PcmConverter(const AudioInput& input, const AVChannelLayout& layout, int rate, PcmSink sink);
  ~PcmConverter();
  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  size_t channel_count() const { return static_cast<size_t>(out_layout_.nb_channels); }

  void take(const AVFrame& frame);
  // Flushes what the converter still holds.
  void finish();

 private:
  struct ResamplerFree {
    void operator()(SwrContext* resampler) const;
  };

  void set_up_for(const AVFrame& frame);
  void end_stretch();
  // Converts `in_count` frames (none: flushes); answers the frames made.
  int convert(const std::uint8_t* const* in, int in_count);
  void deliver(float* const* planes, size_t frames);
  void deliver_held(size_t allowance);

  const AudioInput& input_;
  AVChannelLayout out_layout_{};
  int out_rate_;
  PcmSink sink_;
  std::unique_ptr<SwrContext, ResamplerFree> resampler_;
  AVChannelLayout in_layout_{};
  int in_format_ = -1;
  int in_rate_ = 0;
  std::uint64_t stretch_in_ = 0;   // input frames of the stretch at this rate
  std::uint64_t stretch_out_ = 0;  // output frames delivered of it
  std::vector<float> scratch_;
  std::vector<std::vector<float>> held_;  // made ahead of the stretch's length, per channel
};

}  // namespace files
