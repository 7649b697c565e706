#include "similarity_search.h"

#include <cmath>
#include <numeric>

namespace dsp {

namespace {

constexpr double ENERGY_FLOOR = 1e-9;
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

}  // namespace

size_t SimilaritySearch::reach(size_t high, size_t sample_step) const {
  return high + (overlap_ + sample_step - 1) / sample_step * sample_step;
}

// The strided samples are first gathered into contiguous rows, one per candidate phase (its
// offset modulo the sample step), so that every comparison runs over contiguous memory.
size_t SimilaritySearch::best(const float* mono, size_t sample_count, size_t low, size_t high,
                              size_t position_step, size_t target, size_t sample_step) {
  const size_t compared = (overlap_ + sample_step - 1) / sample_step;
  target_.resize(compared);
  for (size_t k = 0; k < compared; ++k) target_[k] = mono[target + k * sample_step];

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
      row[m] = at < sample_count ? mono[at] : 0.0f;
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

}  // namespace dsp
