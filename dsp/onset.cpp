/*
 * Turns mono audio into a curve that rises where sounds begin. A one-pole low-pass splits each
 * sample into a low part and the rest, their energies are summed per hop, and only rises in the
 * logarithm of either energy count. OnsetBuilder carries the filter and the open hop from one push
 * to the next. Its finish then subtracts a local average, which needs the whole curve, and moves
 * the envelope out.
 */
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

// Prefix sums give each local mean by one subtraction, whatever the width. Near the ends the
// window is cut and divided by its real length: a half width of 80 averages 161 frames inside, but
// 81 at the first frame. An empty input would make frame_count - 1 wrap, so finish keeps it away.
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
  // At 44100 Hz, 220.5 rounds up to a hop of 221.
  return std::max<size_t>(64, static_cast<size_t>(std::floor(sample_rate_hz / 200.0 + 0.5)));
}

OnsetBuilder::OnsetBuilder(double sample_rate_hz)
    : a_(std::exp(-2.0 * std::numbers::pi * LOW_BAND_HZ / sample_rate_hz)) {
  envelope_.hop_sample_count = onset_hop_sample_count(sample_rate_hz);
  envelope_.frames_per_second = sample_rate_hz / static_cast<double>(envelope_.hop_sample_count);
  // Dividing by the hop length makes the summed energy a mean, so levels do not grow with the hop.
  level_scale_ = 1000.0 / static_cast<double>(envelope_.hop_sample_count);
}

void OnsetBuilder::push(const float* __restrict x, size_t sample_count) {
  const size_t hop = envelope_.hop_sample_count;
  const double a = a_;
  double lp = lp_, low_energy = low_energy_, rest_energy = rest_energy_;
  size_t in_hop = in_hop_;
  for (size_t i = 0; i < sample_count;) {
    const size_t take = std::min(hop - in_hop, sample_count - i);
    for (size_t k = 0; k < take; ++k) {
      lp = lp * a + x[i + k] * (1.0 - a);
      const double rest = x[i + k] - lp;
      low_energy += lp * lp;
      rest_energy += rest * rest;
    }
    i += take;
    in_hop += take;
    // The input ended inside a hop; its sums are stored below and the next push continues them.
    if (in_hop < hop) break;
    lp = flush_tiny(lp);
    const double low_level = std::log(1.0 + level_scale_ * low_energy);
    const double rest_level = std::log(1.0 + level_scale_ * rest_energy);
    // The previous levels start at 0, so audio that begins loud gives an onset in its first hop.
    onset_.push_back(std::max(0.0, low_level - previous_low_) * LOW_BAND_WEIGHT +
                     std::max(0.0, rest_level - previous_rest_));
    previous_low_ = low_level;
    previous_rest_ = rest_level;
    low_energy = rest_energy = 0;
    in_hop = 0;
  }
  lp_ = lp;
  low_energy_ = low_energy;
  rest_energy_ = rest_energy;
  in_hop_ = in_hop;
}

OnsetEnvelope OnsetBuilder::finish() {
  const auto half_width =
      static_cast<size_t>(std::floor(envelope_.frames_per_second * TREND_HALF_WIDTH_SECONDS + 0.5));
  envelope_.strength = onset_.empty() ? std::move(onset_) : remove_trend(onset_, half_width);
  onset_ = {};
  return std::move(envelope_);
}

OnsetEnvelope onset_envelope(const float* mono, size_t sample_count, double sample_rate_hz) {
  OnsetBuilder builder(sample_rate_hz);
  builder.push(mono, sample_count);
  return builder.finish();
}

double envelope_at(const std::vector<double>& strength, double frame) {
  // The negated comparison also turns NaN away before the cast to an index.
  if (!(frame >= 0) || strength.empty()) return 0;
  const double last = static_cast<double>(strength.size() - 1);
  if (frame > last) return 0;
  const auto lower = static_cast<size_t>(frame);
  if (lower + 1 >= strength.size()) return strength[lower];
  const double fraction = frame - static_cast<double>(lower);
  return strength[lower] + (strength[lower + 1] - strength[lower]) * fraction;
}

}  // namespace dsp
