/*
 * Mixes incoming audio to mono in short pieces and feeds each piece to an onset builder, a key
 * builder or both, as chosen at construction. Tempo and beat following share one onset envelope,
 * finished on first need and then kept. Finishing it closes the input, so all audio must be pushed
 * before either is asked for.
 */
#include "audio_analysis.h"

#include <algorithm>
#include <cmath>

#include "mono.h"

namespace dsp {

namespace {

// Frames mixed to mono at a time.
constexpr size_t MIX_FRAMES = 16384;

// NaN fails the comparison and infinity the second test.
bool usable_rate(double sample_rate_hz) {
  return sample_rate_hz > 0 && std::isfinite(sample_rate_hz);
}

}  // namespace

AudioAnalysis::AudioAnalysis(size_t frame_count, double sample_rate_hz, bool measure_beats,
                             bool measure_key)
    : sample_rate_hz_(sample_rate_hz), mono_(MIX_FRAMES) {
  // Without a usable rate no onset builder exists, and tempo() then has no result.
  if (measure_beats && usable_rate(sample_rate_hz)) onset_.emplace(sample_rate_hz);
  if (measure_key) key_.emplace(frame_count, sample_rate_hz);
}

void AudioAnalysis::push(const float* const* channels, size_t channel_count, size_t frame_count) {
  if (envelope_) return;  // measured already: later audio is not part of it
  std::vector<const float*> piece(channels, channels + channel_count);
  for (size_t done = 0; done < frame_count;) {
    // 40000 frames go through as 16384, 16384 and 7232, so the mono buffer never has to grow.
    const size_t count = std::min(MIX_FRAMES, frame_count - done);
    for (size_t c = 0; c < channel_count; ++c) piece[c] = channels[c] + done;
    mix_mono_into(piece.data(), channel_count, count, mono_.data());
    if (onset_) onset_->push(mono_.data(), count);
    if (key_) key_->push(mono_.data(), count);
    done += count;
  }
  // Counts the frames really received; follow_beats takes the duration from this, not from the
  // length announced at construction.
  pushed_ += frame_count;
}

const OnsetEnvelope& AudioAnalysis::envelope() {
  if (!envelope_) envelope_ = onset_ ? onset_->finish() : OnsetEnvelope{};
  return *envelope_;
}

std::optional<TempoEstimate> AudioAnalysis::tempo() {
  if (!onset_) return std::nullopt;
  return tempo_of_envelope(envelope(), sample_rate_hz_);
}

std::optional<MusicalKey> AudioAnalysis::key() const {
  return key_ ? key_->finish() : std::nullopt;
}

BeatPath AudioAnalysis::follow_beats(double t0_seconds, double period_seconds, double max_drift) {
  // Checked before the envelope is touched, so a refused walk leaves the input open. It also rules
  // out a bad rate before the division below.
  if (auto path = unwalkable_path(sample_rate_hz_, t0_seconds, period_seconds)) return *path;
  if (!onset_) return BeatPath{{t0_seconds}, 0};
  return walk_beats(envelope(), sample_rate_hz_, static_cast<double>(pushed_) / sample_rate_hz_,
                    t0_seconds, period_seconds, max_drift);
}

}  // namespace dsp
