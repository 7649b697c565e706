// Onset strength envelope shared by the tempo search and the beat follower.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

struct OnsetEnvelope {
  std::vector<double> strength;  // one value per hop, trend removed, never negative
  size_t hop_sample_count = 0;
  double frames_per_second = 0;
};

// About 200 frames per second: sr / 200 rounded (halves upward), at least 64 samples.
size_t onset_hop_sample_count(double sample_rate_hz);

// The envelope built from a mono signal given in pieces of any length: the result is the same
// as from the whole signal at once (a partial hop at the very end counts for nothing).
class OnsetBuilder {
 public:
  explicit OnsetBuilder(double sample_rate_hz);
  void push(const float* mono, size_t sample_count);
  // Removes the trend; the builder takes no more audio afterwards.
  OnsetEnvelope finish();

 private:
  OnsetEnvelope envelope_;
  std::vector<double> onset_;
  double a_, level_scale_;
  double lp_ = 0, previous_low_ = 0, previous_rest_ = 0;
  double low_energy_ = 0, rest_energy_ = 0;
  size_t in_hop_ = 0;  // samples of the current hop taken so far
};

OnsetEnvelope onset_envelope(const float* mono, size_t sample_count, double sample_rate_hz);

// Linear interpolation at a fractional frame; 0 outside the envelope.
double envelope_at(const std::vector<double>& strength, double frame);

}  // namespace dsp
