// True peak: the sample peak, raised by interpolated values between samples near it.
#include "true_peak.h"

#include <algorithm>
#include <cmath>

#include "loudness_api.h"

namespace dsp {
namespace {

constexpr int kTapCount = 12;
constexpr int kFirstTap = -5;

struct Taps {
  float values[3][kTapCount];
};

Taps make_taps() {
  Taps taps{};
  for (int p = 1; p <= 3; ++p) {
    for (int k = 0; k < kTapCount; ++k) {
      const double t = (kFirstTap + k) - p / 4.0;
      const double sinc = t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
      taps.values[p - 1][k] = static_cast<float>(sinc * (0.5 + 0.5 * std::cos(M_PI * t / 7.0)));
    }
  }
  return taps;
}

const Taps kTaps = make_taps();

}  // namespace

void peaks_between(const float* __restrict x, size_t frame_count, size_t first, size_t count,
                   float* __restrict peaks) {
  // The block is split into the edges, where the taps run off the channel, and the inside,
  // where every position is computed by loops over the block that vectorise.
  const size_t inside_begin = std::clamp<size_t>(5, first, first + count);
  const size_t inside_end =
      std::clamp<size_t>(frame_count >= 7 ? frame_count - 6 : 0, inside_begin, first + count);
  for (size_t i = first; i < first + count; ++i) peaks[i - first] = 0.0f;
  if (inside_begin >= inside_end) return;

  const size_t width = inside_end - inside_begin;
  const float* base = x + inside_begin + kFirstTap;
  float* out = peaks + (inside_begin - first);
  for (int p = 0; p < 3; ++p) {
    float sums[kPeakBlockFrames] = {};
    for (int k = 0; k < kTapCount; ++k) {
      const float tap = kTaps.values[p][k];
      const float* column = base + k;
      for (size_t i = 0; i < width; ++i) sums[i] += tap * column[i];
    }
    for (size_t i = 0; i < width; ++i) out[i] = std::max(out[i], std::fabs(sums[i]));
  }
}

}  // namespace dsp

namespace {

// Eight running maxima, so the loop vectorises without reordering a floating-point reduction.
float sample_peak(const float* __restrict x, size_t frame_count) {
  constexpr size_t kLanes = 8;
  float lanes[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= frame_count; i += kLanes) {
    for (size_t k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], std::fabs(x[i + k]));
  }
  float peak = 0.0f;
  for (; i < frame_count; ++i) peak = std::max(peak, std::fabs(x[i]));
  for (float lane : lanes) peak = std::max(peak, lane);
  return peak;
}

// Largest interpolated value next to samples at or above `loud`.
float peak_between_loud(const float* __restrict x, size_t frame_count, float loud) {
  float best = 0.0f;
  float peaks[dsp::kPeakBlockFrames];
  for (size_t first = 0; first < frame_count; first += dsp::kPeakBlockFrames) {
    const size_t count = std::min(dsp::kPeakBlockFrames, frame_count - first);
    // A pair (i, i + 1) counts when either sample is loud.
    const size_t last = std::min(first + count, frame_count - 1);
    bool any = false;
    for (size_t i = first; i <= last; ++i) any |= std::fabs(x[i]) >= loud;
    if (!any) continue;
    dsp::peaks_between(x, frame_count, first, count, peaks);
    for (size_t i = first; i < first + count; ++i) {
      const bool pair_loud =
          std::fabs(x[i]) >= loud || (i + 1 < frame_count && std::fabs(x[i + 1]) >= loud);
      if (pair_loud) best = std::max(best, peaks[i - first]);
    }
  }
  return best;
}

}  // namespace

double dsp_true_peak(const float* samples, size_t channel_count, size_t frame_count) {
  float peak = 0.0f;
  for (size_t c = 0; c < channel_count; ++c) {
    peak = std::max(peak, sample_peak(samples + c * frame_count, frame_count));
  }
  if (peak == 0.0f) return 0.0;
  const float loud = 0.5f * peak;
  float best = peak;
  for (size_t c = 0; c < channel_count; ++c) {
    best = std::max(best, peak_between_loud(samples + c * frame_count, frame_count, loud));
  }
  return best;
}
