// The core's whole-buffer true peak as a value, for tests that only read it; a failed call reads
// as NaN, which no expectation on a peak accepts.
#pragma once

#include <cmath>
#include <cstddef>

#include "loudness_api.h"

namespace measured {

inline double true_peak(const float* samples, size_t channel_count, size_t frame_count) {
  double peak = 0;
  return dsp_true_peak(samples, channel_count, frame_count, &peak) == DSP_OK ? peak : NAN;
}

}  // namespace measured
