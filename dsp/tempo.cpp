/*
 * Estimates tempo from how well the onset envelope matches itself when shifted. One
 * autocorrelation of at most 120 seconds from the middle serves two searches: a coarse one from 60
 * to 200 BPM, biased towards 120, and a fine one around its winner. The result is snapped, and
 * only then is a beat grid at that tempo slid over the whole envelope to find the first beat.
 */
#include "tempo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "onset.h"

namespace dsp {

namespace {

constexpr double MIN_SECONDS = 4.0;
constexpr double SEGMENT_SECONDS = 120.0;
constexpr double LONGEST_LAG_BEATS_AT_60 = 16.0;
constexpr double COARSE_LOW_BPM = 60.0;
constexpr int COARSE_STEP_COUNT = 280;  // 60 to 200 BPM in steps of 0.5
constexpr int COARSE_MULTIPLES = 4;
constexpr int FINE_MULTIPLES = 16;
constexpr double PREFERRED_BPM = 120.0;
constexpr double PREFERENCE_WIDTH_OCTAVES = 0.9;

// Autocorrelation of `segment` at lags 0..largest_lag, each normalised by its overlap length.
class Autocorrelation {
 public:
  // Needs largest_lag below length, or the overlap would wrap. Lag 0 is not computed and stays 0.
  Autocorrelation(const double* __restrict segment, size_t length, size_t largest_lag)
      : values_(largest_lag + 1, 0.0), largest_lag_(largest_lag) {
    for (size_t lag = 1; lag <= largest_lag; ++lag) {
      const size_t overlap = length - lag;
      const double* __restrict shifted = segment + lag;
      // Four running sums in a fixed order: vectorisable, and the same result on every target.
      double sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
      size_t i = 0;
      for (; i + 4 <= overlap; i += 4) {
        sum0 += segment[i] * shifted[i];
        sum1 += segment[i + 1] * shifted[i + 1];
        sum2 += segment[i + 2] * shifted[i + 2];
        sum3 += segment[i + 3] * shifted[i + 3];
      }
      for (; i < overlap; ++i) sum0 += segment[i] * shifted[i];
      // Long lags have fewer products; the division makes them comparable with short ones.
      values_[lag] = ((sum0 + sum1) + (sum2 + sum3)) / static_cast<double>(overlap);
    }
  }

  // Linear between neighbouring lags; 0 at or beyond the largest lag.
  double at(double lag) const {
    // Strictly below the largest lag, so lower + 1 is still a valid index. The negated form
    // rejects NaN too.
    if (!(lag < static_cast<double>(largest_lag_)) || lag < 0) return 0;
    const auto lower = static_cast<size_t>(lag);
    const double fraction = lag - static_cast<double>(lower);
    return values_[lower] + (values_[lower + 1] - values_[lower]) * fraction;
  }

  double largest_lag() const { return static_cast<double>(largest_lag_); }

 private:
  std::vector<double> values_;
  size_t largest_lag_;
};

// A bell curve over octaves, so half and double the preferred tempo weigh the same: 60 and 240 BPM
// both get about 0.54.
double preference_weight(double bpm) {
  const double octaves = std::log2(bpm / PREFERRED_BPM) / PREFERENCE_WIDTH_OCTAVES;
  return std::exp(-0.5 * octaves * octaves);
}

double coarse_bpm(const Autocorrelation& acf, double frames_per_second) {
  double best_bpm = PREFERRED_BPM, best_score = -1;
  for (int step = 0; step <= COARSE_STEP_COUNT; ++step) {
    const double bpm = COARSE_LOW_BPM + 0.5 * step;
    const double beat_frames = frames_per_second * 60.0 / bpm;
    double score = 0;
    // A real beat also repeats at its multiples, which count for less the farther out they lie;
    // lags outside the table add 0.
    for (int m = 1; m <= COARSE_MULTIPLES; ++m) score += acf.at(m * beat_frames) / m;
    score *= preference_weight(bpm);
    // On equal scores the slower tempo stays.
    if (score > best_score) {
      best_score = score;
      best_bpm = bpm;
    }
  }
  return best_bpm;
}

// For a coarse 120 BPM the grid runs from 117.6 to 122.4. The high multiples sharpen the result: a
// beat length off by 1 % misses the sixteenth beat by 16 % of a beat.
double fine_bpm(const Autocorrelation& acf, double frames_per_second, double coarse) {
  // ±2 % in steps of 0.01 BPM; counted in whole steps so that every target walks the same grid.
  const auto step_count = static_cast<int>(std::floor(coarse * 0.04 / 0.01 + 1e-9));
  double best_bpm = 0, best_score = 0;
  for (int step = 0; step <= step_count; ++step) {
    const double bpm = coarse * 0.98 + 0.01 * step;
    const double beat_frames = frames_per_second * 60.0 / bpm;
    double score = 0;
    for (int m = 1; m <= FINE_MULTIPLES && m * beat_frames < acf.largest_lag(); ++m)
      score += acf.at(m * beat_frames);
    if (step == 0 || score > best_score) {
      best_score = score;
      best_bpm = bpm;
    }
  }
  return best_bpm;
}

// Tries grids shifted by half a frame at a time and keeps the one that gathers the most strength.
// The envelope must not be empty.
double best_phase_frames(const std::vector<double>& strength, double beat_frames) {
  const double last_frame = static_cast<double>(strength.size() - 1);
  double best_phase = 0, best_score = -1;
  for (int step = 0; 0.5 * step < beat_frames; ++step) {
    const double phase = 0.5 * step;
    double score = 0;
    for (int beat = 0;; ++beat) {
      // Multiplied out instead of summed beat by beat, so rounding errors do not pile up over a
      // long signal.
      const double frame = phase + beat * beat_frames;
      if (!(frame < last_frame)) break;
      score += envelope_at(strength, frame);
    }
    if (score > best_score) {
      best_score = score;
      best_phase = phase;
    }
  }
  return best_phase;
}

}  // namespace

double snap_bpm(double bpm) {
  const double whole = std::floor(bpm + 0.5);
  // The tiny margin lets 127.94 reach 128 even if its distance comes out just above 0.06.
  if (std::fabs(bpm - whole) <= 0.06 + 1e-9) return whole;
  return std::floor(bpm * 100.0 + 0.5) / 100.0;
}

std::optional<TempoEstimate> tempo_of_envelope(const OnsetEnvelope& envelope,
                                               double sample_rate_hz) {
  const double fps = envelope.frames_per_second;
  const size_t frame_count = envelope.strength.size();
  // At 200 frames per second this asks for 800 frames. With a positive frame rate it also stops an
  // empty envelope.
  if (static_cast<double>(frame_count) < MIN_SECONDS * fps) return std::nullopt;

  const size_t length =
      std::min(frame_count, static_cast<size_t>(std::floor(SEGMENT_SECONDS * fps + 0.5)));
  // At 200 frames per second, an envelope of 60000 frames is analysed from frame 18000 to 41999.
  const size_t start = (frame_count - length) / 2;
  // Long enough for sixteen beats at 60 BPM where the segment allows; length - 2 leaves two
  // products at the largest lag.
  const size_t largest_lag =
      std::min(length - 2, static_cast<size_t>(std::ceil(LONGEST_LAG_BEATS_AT_60 * fps)) + 2);
  const Autocorrelation acf(envelope.strength.data() + start, length, largest_lag);

  const double bpm = snap_bpm(fine_bpm(acf, fps, coarse_bpm(acf, fps)));
  // The grid uses the snapped tempo, so the first beat fits the tempo that is returned.
  const double phase = best_phase_frames(envelope.strength, fps * 60.0 / bpm);
  return TempoEstimate{bpm,
                       phase * static_cast<double>(envelope.hop_sample_count) / sample_rate_hz};
}

std::optional<TempoEstimate> analyze_tempo(const float* mono, size_t sample_count,
                                           double sample_rate_hz) {
  // Checked before the hop is computed, because an infinite rate cannot be cast to a sample count.
  if (!(sample_rate_hz > 0) || !std::isfinite(sample_rate_hz)) return std::nullopt;
  return tempo_of_envelope(onset_envelope(mono, sample_count, sample_rate_hz), sample_rate_hz);
}

}  // namespace dsp
