// Peaks between samples: three quarter-position interpolations by a 12-tap windowed sinc.
#pragma once

#include <cstddef>

namespace dsp {

// Frames handled by one call of peaks_between.
inline constexpr size_t kPeakBlockFrames = 64;

// For each i in [first, first + count) (count <= kPeakBlockFrames): the largest absolute value at
// the quarter positions between x[i] and x[i + 1]; 0 where the taps x[i - 5 .. i + 6] do not all
// exist.
void peaks_between(const float* __restrict x, size_t frame_count, size_t first, size_t count,
                   float* __restrict peaks);

}  // namespace dsp
