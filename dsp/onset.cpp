#include "onset.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scratch.h"

namespace dsp {

namespace {

constexpr double LOW_BAND_HZ = 150.0;
constexpr double LOW_BAND_WEIGHT = 1.5;
constexpr double TREND_HALF_WIDTH_SECONDS = 0.4;

std::vector<double> remove_trend(const std::vector<double>& onset, size_t half_width) {
  const size_t frame_count = onset.size();
  std::vector<double> prefix(frame_count + 1, 0.0);
  for (size_t i = 0; i < frame_count; ++i) prefix[i + 1] = prefix[i] + onset[i];
  std::vector<double> result(frame_count);
  for (size_t i = 0; i < frame_count; ++i) {
    const size_t from = i >= half_width ? i - half_width : 0;
    const size_t to = std::min(frame_count - 1, i + half_width);
    const double mean = (prefix[to + 1] - prefix[from]) / static_cast<double>(to - from + 1);
    result[i] = std::max(0.0, onset[i] - mean);
  }
  return result;
}

}  // namespace

size_t onset_hop_sample_count(double sample_rate_hz) {
  return std::max<size_t>(64, static_cast<size_t>(std::floor(sample_rate_hz / 200.0 + 0.5)));
}

OnsetEnvelope onset_envelope(const float* __restrict mono, size_t sample_count,
                             double sample_rate_hz) {
  OnsetEnvelope envelope;
  envelope.hop_sample_count = onset_hop_sample_count(sample_rate_hz);
  envelope.frames_per_second = sample_rate_hz / static_cast<double>(envelope.hop_sample_count);
  const size_t hop = envelope.hop_sample_count;
  const size_t frame_count = sample_count / hop;

  const double a = std::exp(-2.0 * std::numbers::pi * LOW_BAND_HZ / sample_rate_hz);
  const double level_scale = 1000.0 / static_cast<double>(hop);
  std::vector<double> onset(frame_count);
  double lp = 0, previous_low = 0, previous_rest = 0;
  for (size_t frame = 0; frame < frame_count; ++frame) {
    const float* __restrict x = mono + frame * hop;
    double low_energy = 0, rest_energy = 0;
    for (size_t i = 0; i < hop; ++i) {
      lp = lp * a + x[i] * (1.0 - a);
      const double rest = x[i] - lp;
      low_energy += lp * lp;
      rest_energy += rest * rest;
    }
    lp = flush_tiny(lp);
    const double low_level = std::log(1.0 + level_scale * low_energy);
    const double rest_level = std::log(1.0 + level_scale * rest_energy);
    onset[frame] = std::max(0.0, low_level - previous_low) * LOW_BAND_WEIGHT +
                   std::max(0.0, rest_level - previous_rest);
    previous_low = low_level;
    previous_rest = rest_level;
  }
  const auto half_width =
      static_cast<size_t>(std::floor(envelope.frames_per_second * TREND_HALF_WIDTH_SECONDS + 0.5));
  envelope.strength = frame_count == 0 ? onset : remove_trend(onset, half_width);
  return envelope;
}

double envelope_at(const std::vector<double>& strength, double frame) {
  if (!(frame >= 0) || strength.empty()) return 0;
  const double last = static_cast<double>(strength.size() - 1);
  if (frame > last) return 0;
  const auto lower = static_cast<size_t>(frame);
  if (lower + 1 >= strength.size()) return strength[lower];
  const double fraction = frame - static_cast<double>(lower);
  return strength[lower] + (strength[lower + 1] - strength[lower]) * fraction;
}

}  // namespace dsp
