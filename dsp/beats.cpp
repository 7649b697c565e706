/*
 * Follows a drifting beat through an onset envelope, starting from one known beat. unwalkable_path
 * first settles the inputs from which no walk can start; walk_beats then walks backward and
 * forward separately and joins both halves around the known beat. Each step predicts the next beat
 * from the current beat length, looks for a strong onset nearby, and lets what it found adjust the
 * length slowly.
 */
#include "beats.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "onset.h"

namespace dsp {

namespace {

constexpr double QUIET_SHARE = 0.04;
constexpr double EARLIEST_BEAT_SECONDS = 0.02;
constexpr double END_MARGIN_SECONDS = 0.05;
constexpr double SEARCH_SHARE = 0.12;     // of a beat, on each side of the prediction
constexpr double CLOSENESS_SHARE = 0.05;  // width of the pull towards the prediction
constexpr double PULL = 0.6;
constexpr double LENGTH_MEMORY = 0.85;

// The fixed inputs of both walks. It only refers to the envelope, which must outlive it.
// `shortest_seconds` must not exceed `longest_seconds`, as std::clamp requires; a period of at
// least one envelope frame ensures that.
struct Walk {
  const OnsetEnvelope& envelope;
  double quiet_level;
  double duration_seconds;
  double period_seconds;
  double shortest_seconds;
  double longest_seconds;

  double strength_at(double seconds) const {
    // Turns seconds into a position in envelope frames, which need not be whole.
    return envelope_at(envelope.strength, seconds * envelope.frames_per_second);
  }

  // Beats after (direction +1) or before (-1) `t0`, in walking order.
  std::vector<double> beats(double t0, int direction) const {
    std::vector<double> result;
    const double frame_seconds = 1.0 / envelope.frames_per_second;
    double last = t0, length = period_seconds;
    for (;;) {
      const double prediction = last + direction * length;
      // Both limits hold in either direction, so a known beat lying more than about a beat outside
      // the audio gains no neighbours.
      if (prediction < EARLIEST_BEAT_SECONDS || prediction > duration_seconds - END_MARGIN_SECONDS)
        break;
      const double reach = SEARCH_SHARE * length, width = CLOSENESS_SHARE * length;
      // Starting from the prediction with a score of 0 means a silent window leaves the prediction
      // as winner. On equal scores the earlier candidate stays.
      double winner = prediction, best_score = 0;
      for (int step = 0;; ++step) {
        const double candidate = prediction - reach + step * frame_seconds;
        if (candidate > prediction + reach) break;
        const double distance = (candidate - prediction) / width;
        // A bell curve favours onsets near the prediction: at the window's edge the distance is
        // 0.12 / 0.05 = 2.4 widths, and the weight about 0.06.
        const double score = strength_at(candidate) * std::exp(-0.5 * distance * distance);
        if (score > best_score) {
          best_score = score;
          winner = candidate;
        }
      }
      // With the last beat at 10 s and a length of 0.5 s, the prediction is 10.5. A winner at
      // 10.52 puts the beat at 10.512; if the onset there is too quiet, the beat stays at 10.5.
      const double beat = strength_at(winner) > quiet_level
                              ? prediction + PULL * (winner - prediction)
                              : prediction;
      const double observed = std::fabs(beat - last);
      // Continuing that example, 0.85 × 0.5 + 0.15 × 0.512 gives a length of 0.5018 s. The lower
      // bound keeps the length above zero, so each walk moves on and ends.
      length = std::clamp(LENGTH_MEMORY * length + (1.0 - LENGTH_MEMORY) * observed,
                          shortest_seconds, longest_seconds);
      result.push_back(beat);
      last = beat;
    }
    return result;
  }
};

}  // namespace

std::optional<BeatPath> unwalkable_path(double sample_rate_hz, double t0_seconds,
                                        double period_seconds) {
  BeatPath path;
  if (!std::isfinite(t0_seconds)) return path;
  path.times_seconds.push_back(t0_seconds);
  // Written as a negation so that NaN is refused too; the hop length below needs a real rate.
  if (!(sample_rate_hz > 0) || !std::isfinite(sample_rate_hz)) return path;
  const double frame_seconds =
      static_cast<double>(onset_hop_sample_count(sample_rate_hz)) / sample_rate_hz;
  // A beat shorter than one envelope frame cannot be followed, and would walk without end.
  if (!std::isfinite(period_seconds) || period_seconds < frame_seconds) return path;
  return std::nullopt;
}

BeatPath walk_beats(const OnsetEnvelope& envelope, double sample_rate_hz, double duration_seconds,
                    double t0_seconds, double period_seconds, double max_drift) {
  if (!std::isfinite(max_drift) || max_drift < 0) max_drift = DEFAULT_MAX_DRIFT;
  const double frame_seconds = static_cast<double>(envelope.hop_sample_count) / sample_rate_hz;
  // An empty envelope has no maximum to dereference.
  const double loudest = envelope.strength.empty() ? 0
                                                   : *std::max_element(envelope.strength.begin(),
                                                                       envelope.strength.end());
  const Walk walk{envelope,
                  QUIET_SHARE * loudest,
                  duration_seconds,
                  period_seconds,
                  std::max(frame_seconds, period_seconds * (1.0 - max_drift)),
                  period_seconds * (1.0 + max_drift)};

  // Walked outward from the known beat, so these times descend until reversed below.
  std::vector<double> backward = walk.beats(t0_seconds, -1);
  const std::vector<double> forward = walk.beats(t0_seconds, +1);
  BeatPath path;
  // Taken before the known beat is appended: three beats backward give `first` = -3, and the known
  // beat lands at index 3 as number 0.
  path.first = -static_cast<int>(backward.size());
  std::reverse(backward.begin(), backward.end());
  backward.push_back(t0_seconds);
  backward.insert(backward.end(), forward.begin(), forward.end());
  path.times_seconds = std::move(backward);
  return path;
}

BeatPath follow_beats(const float* mono, size_t sample_count, double sample_rate_hz,
                      double t0_seconds, double period_seconds, double max_drift) {
  if (auto path = unwalkable_path(sample_rate_hz, t0_seconds, period_seconds)) return *path;
  // The temporary envelope lives until walk_beats returns, and the path keeps no reference to it.
  return walk_beats(onset_envelope(mono, sample_count, sample_rate_hz), sample_rate_hz,
                    static_cast<double>(sample_count) / sample_rate_hz, t0_seconds, period_seconds,
                    max_drift);
}

}  // namespace dsp
