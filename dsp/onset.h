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

OnsetEnvelope onset_envelope(const float* mono, size_t sample_count, double sample_rate_hz);

// Linear interpolation at a fractional frame; 0 outside the envelope.
double envelope_at(const std::vector<double>& strength, double frame);

}  // namespace dsp
