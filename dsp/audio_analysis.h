// Tempo, beat and key analysis of audio given in pieces: the results equal those of the whole
// signal at once, while only the onset envelope and the key's middle span are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "beats.h"
#include "key.h"
#include "onset.h"
#include "tempo.h"

namespace dsp {

class AudioAnalysis {
 public:
  // `measure_beats`: build the envelope for the tempo and the beat follower;
  // `measure_key`: keep the span for the key.
  AudioAnalysis(size_t frame_count, double sample_rate_hz, bool measure_beats, bool measure_key);

  // The next `frame_count` frames of every channel.
  void push(const float* const* channels, size_t channel_count, size_t frame_count);

  std::optional<TempoEstimate> tempo();
  std::optional<MusicalKey> key() const;
  BeatPath follow_beats(double t0_seconds, double period_seconds, double max_drift);

 private:
  const OnsetEnvelope& envelope();

  double sample_rate_hz_;
  size_t pushed_ = 0;
  std::optional<OnsetBuilder> onset_;
  std::optional<OnsetEnvelope> envelope_;
  std::optional<KeyBuilder> key_;
  std::vector<float> mono_;  // one piece of the mix
};

}  // namespace dsp
