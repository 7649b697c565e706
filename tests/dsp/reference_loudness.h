// libebur128 as the reference meter for planar test signals.
#pragma once

#include <ebur128.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "test_signals.h"

namespace reference {

struct Measurement {
  double loudness_lufs;
  double true_peak;
};

inline Measurement measure(const test_signals::Planar& signal, unsigned rate_hz) {
  // ebur128_destroy takes the address of the pointer, so the deleter wraps it to fit unique_ptr.
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
      ebur128_init(static_cast<unsigned>(signal.channel_count), rate_hz,
                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
      [](ebur128_state* s) { ebur128_destroy(&s); });
  // Every channel weighted 1, as in a plain stereo or mono mix.
  for (unsigned c = 0; c < signal.channel_count; ++c)
    ebur128_set_channel(state.get(), c, EBUR128_LEFT);
  // libebur128 reads interleaved frames while the signal is planar: with two channels, frame 3 of
  // channel 1 goes to index 3 * 2 + 1 = 7.
  std::vector<float> interleaved(signal.samples.size());
  for (size_t i = 0; i < signal.frame_count; ++i)
    for (size_t c = 0; c < signal.channel_count; ++c)
      interleaved[i * signal.channel_count + c] = signal.channel(c)[i];
  ebur128_add_frames_float(state.get(), interleaved.data(), signal.frame_count);
  Measurement m{};
  ebur128_loudness_global(state.get(), &m.loudness_lufs);
  // The library reports a peak per channel as linear amplitude; the largest is kept, starting from
  // the zero that value-initialising the result gives.
  for (unsigned c = 0; c < signal.channel_count; ++c) {
    double peak = 0;
    ebur128_true_peak(state.get(), c, &peak);
    m.true_peak = std::max(m.true_peak, peak);
  }
  return m;
}

}  // namespace reference
