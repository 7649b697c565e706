/*
 * Averages channels by adding them one after another into the output and dividing at the end, so
 * the output must not overlap an input channel.
 */
#include "mono.h"

namespace dsp {

void mix_mono_into(const float* const* channels, size_t channel_count, size_t frame_count,
                   float* __restrict mono) {
  for (size_t i = 0; i < frame_count; ++i) mono[i] = 0.0f;
  for (size_t c = 0; c < channel_count; ++c) {
    const float* __restrict channel = channels[c];
    for (size_t i = 0; i < frame_count; ++i) mono[i] += channel[i];
  }
  // One channel is already its own average; with none, the output stays silent and nothing is
  // divided by zero.
  if (channel_count > 1) {
    const auto count = static_cast<float>(channel_count);
    for (size_t i = 0; i < frame_count; ++i) mono[i] /= count;
  }
}

std::vector<float> mix_mono(const float* const* channels, size_t channel_count,
                            size_t frame_count) {
  std::vector<float> mono(frame_count);
  mix_mono_into(channels, channel_count, frame_count, mono.data());
  return mono;
}

}  // namespace dsp
