// Beat follower for songs whose tempo drifts: walks from a known beat in both directions.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

constexpr double DEFAULT_MAX_DRIFT = 0.12;

struct BeatPath {
  std::vector<double> times_seconds;  // ascending; index i is beat number `first` + i
  int first = 0;                      // minus the number of beats before the known one
};

BeatPath follow_beats(const float* mono, size_t sample_count, double sample_rate_hz,
                      double t0_seconds, double period_seconds,
                      double max_drift = DEFAULT_MAX_DRIFT);

}  // namespace dsp
