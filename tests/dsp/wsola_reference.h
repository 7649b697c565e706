// The WSOLA stretch over the whole buffer at once, written straight from its definition: every
// input sample, output sample and weight sum in memory together. The pieced stretch must give
// exactly what this gives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "mono.h"
#include "similarity_search.h"
#include "wsola.h"

namespace reference {

// Overlap-adds windowed input frames at a fixed output hop, choosing for each the input position
// that best continues the frame before it, then divides by the summed window. The channels must be
// as long as the first, whose length bounds the reads.
inline std::vector<std::vector<float>> whole_buffer_stretch(
    const std::vector<std::vector<float>>& channels, double rate, double rate_hz) {
  const size_t length = channels.empty() ? 0 : channels[0].size();
  const size_t output_count = dsp::wsola_output_frame_count(length, rate);
  if (std::fabs(rate - 1.0) <= 0.0001) return channels;
  const size_t n = dsp::wsola_frame_sample_count(rate_hz);
  // At 44100 Hz n is 2048, so frames land 1024 samples apart and may shift by up to 512. At rate
  // 1.25 the input advances 1280 per frame.
  const size_t hs = n / 2, delta = n / 4;
  const double ha = static_cast<double>(hs) * rate;

  std::vector<float> window(n);
  for (size_t i = 0; i < n; ++i)
    window[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(n)));
  std::vector<const float*> inputs;
  for (const auto& channel : channels) inputs.push_back(channel.data());
  const std::vector<float> mono = dsp::mix_mono(inputs.data(), inputs.size(), length);
  // The last frame starts before output_count but can run past it, so n spare samples catch its
  // tail until the final resize.
  std::vector<std::vector<float>> outputs(channels.size(), std::vector<float>(output_count + n));
  std::vector<float> weight(output_count + n);
  dsp::SimilaritySearch search(n / 2);

  // Signed because an input shorter than a frame makes it negative: 441 - 2048 = -1607.
  const auto last_start = static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(n);
  size_t position = 0;
  for (size_t j = 0; j * hs < output_count; ++j) {
    if (j > 0) {
      // Computed from j, not from the previous position, so search shifts never add up to drift.
      const auto nominal =
          static_cast<std::ptrdiff_t>(std::floor(static_cast<double>(j) * ha + 0.5));
      const std::ptrdiff_t low =
          std::max<std::ptrdiff_t>(0, nominal - static_cast<std::ptrdiff_t>(delta));
      const std::ptrdiff_t high =
          std::min(last_start, nominal + static_cast<std::ptrdiff_t>(delta));
      // No full frame lies within reach, near the end or in a short input. With nominal 5000,
      // delta 512 and last_start 4000, low is 4488 and the position becomes 4000.
      if (low > high) {
        position = static_cast<size_t>(std::max<std::ptrdiff_t>(0, std::min(nominal, last_start)));
      } else {
        // Where the previous frame would carry on in the input; candidates are compared with this
        // spot.
        const size_t target = position + hs;
        const auto coarse =
            static_cast<std::ptrdiff_t>(search.best(mono.data(), length, static_cast<size_t>(low),
                                                    static_cast<size_t>(high), 4, target, 8));
        position = search.best(mono.data(), length, static_cast<size_t>(std::max(low, coarse - 4)),
                               static_cast<size_t>(std::min(high, coarse + 4)), 1, target, 2);
      }
    }
    for (size_t c = 0; c < channels.size(); ++c)
      for (size_t i = 0; i < n && position + i < length; ++i)
        outputs[c][j * hs + i] += channels[c][position + i] * window[i];
    for (size_t i = 0; i < n; ++i) weight[j * hs + i] += window[i];
  }
  for (auto& output : outputs) {
    // The window starts at zero, so with n = 2048 the first 21 samples have too little weight to
    // divide by and stay as they are.
    for (size_t i = 0; i < output_count; ++i)
      if (weight[i] > 0.001f) output[i] /= weight[i];
    output.resize(output_count);
  }
  return outputs;
}

}  // namespace reference
