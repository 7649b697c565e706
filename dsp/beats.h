// Beat follower for songs whose tempo drifts: walks from a known beat in both directions.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "onset.h"

namespace dsp {

constexpr double DEFAULT_MAX_DRIFT = 0.12;

struct BeatPath {
  std::vector<double> times_seconds;  // ascending; index i is beat number `first` + i
  int first = 0;                      // minus the number of beats before the known one
};

// The path when no walk can start: empty for a known beat that is not finite, the known beat
// alone for a bad sample rate or a beat length shorter than one envelope frame; none otherwise.
std::optional<BeatPath> unwalkable_path(double sample_rate_hz, double t0_seconds,
                                        double period_seconds);

// The walk over the envelope of audio at `sample_rate_hz` lasting `duration_seconds`; a `max_drift`
// that is not finite or negative takes the default.
BeatPath walk_beats(const OnsetEnvelope& envelope, double sample_rate_hz, double duration_seconds,
                    double t0_seconds, double period_seconds, double max_drift);

BeatPath follow_beats(const float* mono, size_t sample_count, double sample_rate_hz,
                      double t0_seconds, double period_seconds,
                      double max_drift = DEFAULT_MAX_DRIFT);

}  // namespace dsp
