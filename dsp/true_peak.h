// Peaks between samples: three quarter-position interpolations by a 12-tap windowed sinc, and the
// true peak of audio that arrives in pieces.
#pragma once

#include <cstddef>

#include "scratch.h"

namespace dsp {

// Frames handled by one call of peaks_between.
inline constexpr size_t kPeakBlockFrames = 64;

// `x` holds frames [origin, origin + available) of a channel of `frame_count` frames. For each i
// in [first, first + count) (count <= kPeakBlockFrames): the largest absolute value at the
// quarter positions between x[i] and x[i + 1]; 0 where the taps x[i - 5 .. i + 6] do not all
// exist in the channel (callers hand in every tap that does).
void peaks_between(const float* __restrict x, size_t origin, size_t available, size_t frame_count,
                   size_t first, size_t count, float* __restrict peaks);

// The true peak of a channel set fed in order, piece by piece: the sample peak and, where either
// sample of a pair is at half of it or more, the peaks between them. Which pairs count is known
// only at the end, so the pairs that may still count are kept as a staircase: by falling
// loudness, each with a larger peak than every louder one.
class TruePeakMeter {
 public:
  TruePeakMeter(size_t channel_count, size_t frame_count);
  bool ok() const { return ok_; }
  // The next `count` frames: channel c at samples + c * stride.
  void add(const float* samples, size_t stride, size_t count);
  // Linear true peak of everything added.
  double peak() const;

 private:
  static constexpr size_t kHistory = 11;  // the taps before the newest pair's second sample
  struct Candidate {
    float loudness;
    float between;
  };
  void add_block(const float* samples, size_t stride, size_t count);
  void offer(float loudness, float between);

  size_t channel_count_;
  size_t frame_count_;
  size_t position_ = 0;
  float sample_peak_ = 0.0f;
  bool ok_;
  Scratch<float> staged_;  // per channel: kHistory frames, then one block
  Scratch<Candidate> stairs_;
  size_t stair_count_ = 0;
  size_t stair_capacity_ = 0;
};

}  // namespace dsp
