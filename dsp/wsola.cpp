#include "wsola.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

#include "mono.h"
#include "stretch_api.h"

namespace dsp {

namespace {

constexpr double UNITY_TOLERANCE = 0.0001;
constexpr double FRAME_SECONDS = 0.04;
constexpr size_t COARSE_POSITION_STEP = 4;
constexpr size_t COARSE_SAMPLE_STEP = 8;
constexpr std::ptrdiff_t FINE_REACH = 4;
constexpr size_t FINE_SAMPLE_STEP = 2;
constexpr double ENERGY_FLOOR = 1e-9;
constexpr float WEIGHT_FLOOR = 0.001f;

// Scratch memory from malloc, so that a failed allocation is a status and not an abort.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Scratch = std::unique_ptr<T[], FreeDeleter>;
template <typename T>
Scratch<T> allocate(size_t count) {
  return Scratch<T>(static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T))));
}

// Similarity of the overlap at `candidate` to the one at `target`, normalised by the
// candidate's energy so that loud passages are not preferred for their loudness.
double similarity(const float* __restrict mono, size_t candidate, size_t target,
                  size_t overlap, size_t sample_step) {
  const float* __restrict a = mono + candidate;
  const float* __restrict b = mono + target;
  double product = 0, energy = 0;
  for (size_t i = 0; i < overlap; i += sample_step) {
    product += static_cast<double>(a[i]) * b[i];
    energy += static_cast<double>(a[i]) * a[i];
  }
  return product / std::sqrt(energy + ENERGY_FLOOR);
}

size_t best_position(const float* mono, size_t low, size_t high, size_t step, size_t target,
                     size_t overlap, size_t sample_step) {
  size_t best = low;
  double best_score = -INFINITY;
  for (size_t p = low; p <= high; p += step) {
    const double score = similarity(mono, p, target, overlap, sample_step);
    if (score > best_score) {
      best_score = score;
      best = p;
    }
  }
  return best;
}

}  // namespace

size_t wsola_output_frame_count(size_t frame_count, double rate) {
  if (!std::isfinite(rate) || !(rate > 0)) return 0;
  if (std::fabs(rate - 1.0) <= UNITY_TOLERANCE) return frame_count;
  const double frames = std::floor(static_cast<double>(frame_count) / rate);
  return frames >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(frames);
}

size_t wsola_frame_sample_count(double sample_rate_hz) {
  size_t n = 1;
  while (static_cast<double>(n) < FRAME_SECONDS * sample_rate_hz) n *= 2;
  return n;
}

StretchStatus wsola_stretch(const float* const* channels, size_t channel_count,
                            size_t frame_count, double rate, double sample_rate_hz,
                            float* const* outputs) {
  if (!std::isfinite(rate) || !(rate > 0)) return StretchStatus::bad_rate;
  if (std::fabs(rate - 1.0) <= UNITY_TOLERANCE) {
    for (size_t c = 0; c < channel_count; ++c)
      if (frame_count > 0) std::memcpy(outputs[c], channels[c], frame_count * sizeof(float));
    return StretchStatus::ok;
  }

  const size_t n = wsola_frame_sample_count(sample_rate_hz);
  const size_t synthesis_hop = n / 2, overlap = n / 2, delta = n / 4;
  const double analysis_hop = static_cast<double>(synthesis_hop) * rate;
  const size_t output_count = wsola_output_frame_count(frame_count, rate);

  Scratch<float> window = allocate<float>(n);
  Scratch<float> weight = allocate<float>(output_count);
  Scratch<float> mono = allocate<float>(frame_count);
  if (!window || !weight || !mono) return StretchStatus::no_memory;
  for (size_t i = 0; i < n; ++i)
    window[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
  for (size_t i = 0; i < output_count; ++i) weight[i] = 0.0f;
  for (size_t c = 0; c < channel_count; ++c)
    for (size_t i = 0; i < output_count; ++i) outputs[c][i] = 0.0f;
  mix_mono_into(channels, channel_count, frame_count, mono.get());

  const auto last_start = static_cast<std::ptrdiff_t>(frame_count) - static_cast<std::ptrdiff_t>(n);
  size_t position = 0;
  for (size_t j = 0; j * synthesis_hop < output_count; ++j) {
    if (j > 0) {
      const auto nominal =
          static_cast<std::ptrdiff_t>(std::floor(static_cast<double>(j) * analysis_hop + 0.5));
      const std::ptrdiff_t low = std::max<std::ptrdiff_t>(0, nominal - static_cast<std::ptrdiff_t>(delta));
      const std::ptrdiff_t high = std::min(last_start, nominal + static_cast<std::ptrdiff_t>(delta));
      if (low > high) {
        position = static_cast<size_t>(std::max<std::ptrdiff_t>(0, std::min(nominal, last_start)));
      } else {
        const size_t target = position + synthesis_hop;
        const size_t coarse =
            best_position(mono.get(), static_cast<size_t>(low), static_cast<size_t>(high),
                          COARSE_POSITION_STEP, target, overlap, COARSE_SAMPLE_STEP);
        const auto fine_low = std::max(low, static_cast<std::ptrdiff_t>(coarse) - FINE_REACH);
        const auto fine_high = std::min(high, static_cast<std::ptrdiff_t>(coarse) + FINE_REACH);
        position = best_position(mono.get(), static_cast<size_t>(fine_low),
                                 static_cast<size_t>(fine_high), 1, target, overlap,
                                 FINE_SAMPLE_STEP);
      }
    }
    const size_t out_start = j * synthesis_hop;
    const size_t span = std::min({n, output_count - out_start,
                                  position < frame_count ? frame_count - position : size_t{0}});
    const float* __restrict w = window.get();
    for (size_t c = 0; c < channel_count; ++c) {
      const float* __restrict in = channels[c] + position;
      float* __restrict out = outputs[c] + out_start;
      for (size_t i = 0; i < span; ++i) out[i] += in[i] * w[i];
    }
    const size_t weighted = std::min(n, output_count - out_start);
    float* __restrict sum = weight.get() + out_start;
    for (size_t i = 0; i < weighted; ++i) sum[i] += w[i];
  }

  for (size_t c = 0; c < channel_count; ++c) {
    float* __restrict out = outputs[c];
    const float* __restrict sum = weight.get();
    for (size_t i = 0; i < output_count; ++i)
      if (sum[i] > WEIGHT_FLOOR) out[i] /= sum[i];
  }
  return StretchStatus::ok;
}

}  // namespace dsp

size_t dsp_wsola_output_frame_count(size_t frame_count, double rate) {
  return dsp::wsola_output_frame_count(frame_count, rate);
}

int dsp_wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                      double rate, double sample_rate_hz, float* const* outputs) {
  switch (dsp::wsola_stretch(channels, channel_count, frame_count, rate, sample_rate_hz,
                             outputs)) {
    case dsp::StretchStatus::ok: return 0;
    case dsp::StretchStatus::bad_rate: return DSP_WSOLA_BAD_RATE;
    case dsp::StretchStatus::no_memory: return DSP_WSOLA_NO_MEMORY;
  }
  return DSP_WSOLA_NO_MEMORY;
}
