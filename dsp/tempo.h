// Tempo and first beat: autocorrelation of the onset envelope with a preference for ~120 BPM.
#pragma once

#include <cstddef>
#include <optional>

#include "onset.h"

namespace dsp {

struct TempoEstimate {
  double bpm = 0;                 // whole when within 0.06 of a whole number, else 2 decimals
  double first_beat_seconds = 0;  // less than one beat after the start
};

// None when the audio is shorter than 4 s of envelope frames.
std::optional<TempoEstimate> analyze_tempo(const float* mono, size_t sample_count,
                                           double sample_rate_hz);

// The same from an envelope already built (the audio's own sample rate).
std::optional<TempoEstimate> tempo_of_envelope(const OnsetEnvelope& envelope,
                                               double sample_rate_hz);

// 127.95 becomes 128; 127.93 stays.
double snap_bpm(double bpm);

}  // namespace dsp
