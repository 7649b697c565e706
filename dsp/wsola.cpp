#include "wsola.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <numeric>
#include <vector>

#include "mono.h"
#include "scratch.h"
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

constexpr size_t LANES = 4;

// Cross product over `count` contiguous samples, in four running sums combined in a fixed
// order: vectorised, and the same on every target.
double cross_product(const float* __restrict candidate, const float* __restrict target,
                     size_t count) {
  float sums[LANES] = {};
  const size_t whole = count - count % LANES;
  for (size_t i = 0; i < whole; i += LANES)
    for (size_t lane = 0; lane < LANES; ++lane)
      sums[lane] += candidate[i + lane] * target[i + lane];
  for (size_t i = whole; i < count; ++i) sums[0] += candidate[i] * target[i];
  return static_cast<double>((sums[0] + sums[1]) + (sums[2] + sums[3]));
}

// The similarity search over a mono signal: a pass compares candidates low, low + position_step
// … high with the target on every `sample_step`-th sample of the overlap. The strided samples
// are first gathered into contiguous rows, one per candidate phase (its offset modulo the
// sample step), so that every comparison runs over contiguous memory. Similarity is normalised
// by the candidate's energy so that loud passages are not preferred for their loudness; the
// first best candidate wins.
class SimilaritySearch {
 public:
  SimilaritySearch(const float* mono, size_t sample_count, size_t overlap)
      : mono_(mono), sample_count_(sample_count), overlap_(overlap) {}

  size_t best(size_t low, size_t high, size_t position_step, size_t target, size_t sample_step) {
    const size_t compared = (overlap_ + sample_step - 1) / sample_step;
    target_.resize(compared);
    for (size_t k = 0; k < compared; ++k) target_[k] = mono_[target + k * sample_step];

    const size_t candidate_count = (high - low) / position_step + 1;
    const size_t row_length = (high - low) / sample_step + compared;
    const size_t phase_step = std::gcd(position_step, sample_step);
    rows_.resize(sample_step * row_length);
    // Running sums of squares per row give each candidate's energy without a second product.
    energies_.resize(sample_step * (row_length + 1));
    for (size_t phase = 0; phase < sample_step; phase += phase_step) {
      float* __restrict row = rows_.data() + phase * row_length;
      double* __restrict energy = energies_.data() + phase * (row_length + 1);
      energy[0] = 0;
      for (size_t m = 0; m < row_length; ++m) {
        const size_t at = low + phase + m * sample_step;
        row[m] = at < sample_count_ ? mono_[at] : 0.0f;
        energy[m + 1] = energy[m] + static_cast<double>(row[m]) * row[m];
      }
    }

    size_t best_candidate = low;
    double best_score = -INFINITY;
    for (size_t c = 0; c < candidate_count; ++c) {
      const size_t offset = c * position_step;
      const size_t phase = offset % sample_step, column = offset / sample_step;
      const double product =
          cross_product(rows_.data() + phase * row_length + column, target_.data(), compared);
      const double* energy = energies_.data() + phase * (row_length + 1);
      const double score =
          product / std::sqrt(energy[column + compared] - energy[column] + ENERGY_FLOOR);
      if (score > best_score) {
        best_score = score;
        best_candidate = low + offset;
      }
    }
    return best_candidate;
  }

 private:
  const float* mono_;
  size_t sample_count_;
  size_t overlap_;
  std::vector<float> rows_, target_;
  std::vector<double> energies_;
};

}  // namespace

size_t wsola_output_frame_count(size_t frame_count, double rate) {
  if (!std::isfinite(rate) || !(rate > 0)) return 0;
  if (std::fabs(rate - 1.0) <= UNITY_TOLERANCE) return frame_count;
  const double frames = std::floor(static_cast<double>(frame_count) / rate);
  return frames >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(frames);
}

size_t wsola_frame_sample_count(double sample_rate_hz) {
  size_t frame_samples = 1;
  while (static_cast<double>(frame_samples) < FRAME_SECONDS * sample_rate_hz) frame_samples *= 2;
  return frame_samples;
}

StretchStatus wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                            double rate, double sample_rate_hz, float* const* outputs) {
  if (!std::isfinite(rate) || !(rate > 0)) return StretchStatus::bad_rate;
  if (std::fabs(rate - 1.0) <= UNITY_TOLERANCE) {
    for (size_t c = 0; c < channel_count; ++c)
      if (frame_count > 0) std::memcpy(outputs[c], channels[c], frame_count * sizeof(float));
    return StretchStatus::ok;
  }

  const size_t frame_samples = wsola_frame_sample_count(sample_rate_hz);
  const size_t synthesis_hop = frame_samples / 2, overlap = frame_samples / 2,
               delta = frame_samples / 4;
  const double analysis_hop = static_cast<double>(synthesis_hop) * rate;
  const size_t output_count = wsola_output_frame_count(frame_count, rate);

  Scratch<float> window = make_scratch<float>(frame_samples);
  Scratch<float> weight = make_scratch<float>(output_count);
  Scratch<float> mono = make_scratch<float>(frame_count);
  if (!window || !weight || !mono) return StretchStatus::no_memory;
  for (size_t i = 0; i < frame_samples; ++i)
    window[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(frame_samples)));
  for (size_t i = 0; i < output_count; ++i) weight[i] = 0.0f;
  for (size_t c = 0; c < channel_count; ++c)
    for (size_t i = 0; i < output_count; ++i) outputs[c][i] = 0.0f;
  mix_mono_into(channels, channel_count, frame_count, mono.get());
  SimilaritySearch search(mono.get(), frame_count, overlap);

  const auto last_start =
      static_cast<std::ptrdiff_t>(frame_count) - static_cast<std::ptrdiff_t>(frame_samples);
  size_t position = 0;
  for (size_t j = 0; j * synthesis_hop < output_count; ++j) {
    if (j > 0) {
      const auto nominal =
          static_cast<std::ptrdiff_t>(std::floor(static_cast<double>(j) * analysis_hop + 0.5));
      const std::ptrdiff_t low =
          std::max<std::ptrdiff_t>(0, nominal - static_cast<std::ptrdiff_t>(delta));
      const std::ptrdiff_t high =
          std::min(last_start, nominal + static_cast<std::ptrdiff_t>(delta));
      if (low > high) {
        position = static_cast<size_t>(std::max<std::ptrdiff_t>(0, std::min(nominal, last_start)));
      } else {
        const size_t target = position + synthesis_hop;
        const size_t coarse = search.best(static_cast<size_t>(low), static_cast<size_t>(high),
                                          COARSE_POSITION_STEP, target, COARSE_SAMPLE_STEP);
        const auto fine_low = std::max(low, static_cast<std::ptrdiff_t>(coarse) - FINE_REACH);
        const auto fine_high = std::min(high, static_cast<std::ptrdiff_t>(coarse) + FINE_REACH);
        position = search.best(static_cast<size_t>(fine_low), static_cast<size_t>(fine_high), 1,
                               target, FINE_SAMPLE_STEP);
      }
    }
    const size_t out_start = j * synthesis_hop;
    const size_t span = std::min({frame_samples, output_count - out_start,
                                  position < frame_count ? frame_count - position : size_t{0}});
    const float* __restrict w = window.get();
    for (size_t c = 0; c < channel_count; ++c) {
      const float* __restrict in = channels[c] + position;
      float* __restrict out = outputs[c] + out_start;
      for (size_t i = 0; i < span; ++i) out[i] += in[i] * w[i];
    }
    const size_t weighted = std::min(frame_samples, output_count - out_start);
    float* __restrict sum = weight.get() + out_start;
    for (size_t i = 0; i < weighted; ++i) sum[i] += w[i];
  }

  for (size_t c = 0; c < channel_count; ++c) {
    float* __restrict out = outputs[c];
    const float* __restrict sum = weight.get();
    for (size_t i = 0; i < output_count; ++i) out[i] /= sum[i] > WEIGHT_FLOOR ? sum[i] : 1.0f;
  }
  return StretchStatus::ok;
}

}  // namespace dsp

size_t dsp_wsola_output_frame_count(size_t frame_count, double rate) {
  return dsp::wsola_output_frame_count(frame_count, rate);
}

int dsp_wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                      double rate, double sample_rate_hz, float* const* outputs) {
  switch (dsp::wsola_stretch(channels, channel_count, frame_count, rate, sample_rate_hz, outputs)) {
    case dsp::StretchStatus::ok:
      return 0;
    case dsp::StretchStatus::bad_rate:
      return DSP_WSOLA_BAD_RATE;
    case dsp::StretchStatus::no_memory:
      return DSP_WSOLA_NO_MEMORY;
  }
  return DSP_WSOLA_NO_MEMORY;
}
