#include "beats.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis_api.h"
#include "mono.h"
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

struct Walk {
  const OnsetEnvelope& envelope;
  double quiet_level;
  double duration_seconds;
  double period_seconds;
  double shortest_seconds;
  double longest_seconds;

  double strength_at(double seconds) const {
    return envelope_at(envelope.strength, seconds * envelope.frames_per_second);
  }

  // Beats after (direction +1) or before (-1) `t0`, in walking order.
  std::vector<double> beats(double t0, int direction) const {
    std::vector<double> result;
    const double frame_seconds = 1.0 / envelope.frames_per_second;
    double last = t0, length = period_seconds;
    for (;;) {
      const double prediction = last + direction * length;
      if (prediction < EARLIEST_BEAT_SECONDS || prediction > duration_seconds - END_MARGIN_SECONDS)
        break;
      const double reach = SEARCH_SHARE * length, width = CLOSENESS_SHARE * length;
      double winner = prediction, best_score = 0;
      for (int step = 0;; ++step) {
        const double candidate = prediction - reach + step * frame_seconds;
        if (candidate > prediction + reach) break;
        const double distance = (candidate - prediction) / width;
        const double score = strength_at(candidate) * std::exp(-0.5 * distance * distance);
        if (score > best_score) {
          best_score = score;
          winner = candidate;
        }
      }
      const double beat = strength_at(winner) > quiet_level
                              ? prediction + PULL * (winner - prediction)
                              : prediction;
      const double observed = std::fabs(beat - last);
      length = std::clamp(LENGTH_MEMORY * length + (1.0 - LENGTH_MEMORY) * observed,
                          shortest_seconds, longest_seconds);
      result.push_back(beat);
      last = beat;
    }
    return result;
  }
};

}  // namespace

BeatPath follow_beats(const float* mono, size_t sample_count, double sample_rate_hz,
                      double t0_seconds, double period_seconds, double max_drift) {
  BeatPath path;
  if (!std::isfinite(t0_seconds)) return path;
  path.times_seconds.push_back(t0_seconds);
  if (!(sample_rate_hz > 0) || !std::isfinite(sample_rate_hz)) return path;
  const double frame_seconds =
      static_cast<double>(onset_hop_sample_count(sample_rate_hz)) / sample_rate_hz;
  // A beat shorter than one envelope frame cannot be followed, and would walk without end.
  if (!std::isfinite(period_seconds) || period_seconds < frame_seconds) return path;
  if (!std::isfinite(max_drift) || max_drift < 0) max_drift = DEFAULT_MAX_DRIFT;

  const OnsetEnvelope envelope = onset_envelope(mono, sample_count, sample_rate_hz);
  const double loudest = envelope.strength.empty() ? 0
                                                   : *std::max_element(envelope.strength.begin(),
                                                                       envelope.strength.end());
  const Walk walk{envelope,
                  QUIET_SHARE * loudest,
                  static_cast<double>(sample_count) / sample_rate_hz,
                  period_seconds,
                  std::max(frame_seconds, period_seconds * (1.0 - max_drift)),
                  period_seconds * (1.0 + max_drift)};

  std::vector<double> backward = walk.beats(t0_seconds, -1);
  const std::vector<double> forward = walk.beats(t0_seconds, +1);
  path.first = -static_cast<int>(backward.size());
  std::reverse(backward.begin(), backward.end());
  backward.push_back(t0_seconds);
  backward.insert(backward.end(), forward.begin(), forward.end());
  path.times_seconds = std::move(backward);
  return path;
}

}  // namespace dsp

struct dsp_beat_path {
  dsp::BeatPath path;
};

dsp_beat_path* dsp_follow_beats(const float* const* channels, size_t channel_count,
                                size_t frame_count, double sample_rate_hz, double t0_seconds,
                                double period_seconds, double max_drift) {
  // An unusable beat length walks nowhere; the audio is not even mixed.
  if (!(period_seconds > 0) || !std::isfinite(period_seconds)) frame_count = 0;
  const std::vector<float> mono = dsp::mix_mono(channels, channel_count, frame_count);
  return std::make_unique<dsp_beat_path>(
             dsp_beat_path{dsp::follow_beats(mono.data(), mono.size(), sample_rate_hz, t0_seconds,
                                             period_seconds, max_drift)})
      .release();
}

size_t dsp_beat_path_count(const dsp_beat_path* path) { return path->path.times_seconds.size(); }

const double* dsp_beat_path_times_seconds(const dsp_beat_path* path) {
  return path->path.times_seconds.data();
}

int dsp_beat_path_first(const dsp_beat_path* path) { return path->path.first; }

void dsp_beat_path_free(dsp_beat_path* path) { delete path; }
