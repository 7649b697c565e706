// Generated test signals, planar (channel c at c * frame_count), shared by tests and benchmarks.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace test_signals {

// Holds its channels back to back in one vector, so samples must have channel_count * frame_count
// elements before channel() is used. With 480 frames, channel 1 starts at samples[480]; the index
// is not checked.
struct Planar {
  size_t channel_count = 0;
  size_t frame_count = 0;
  std::vector<float> samples;

  float* channel(size_t c) { return samples.data() + c * frame_count; }
  const float* channel(size_t c) const { return samples.data() + c * frame_count; }
};

// Amplitude ratio, so 20 dB is a factor of ten: -20 gives 0.1. Minus infinity gives exactly 0,
// which is how a silent step is asked for.
inline double from_db(double db) { return std::pow(10.0, db / 20.0); }

// A sine on every channel, built from steps of {amplitude dBFS, seconds}.
struct Step {
  double amplitude_dbfs;
  double seconds;
};

inline Planar sine_steps(double rate_hz, size_t channel_count, double frequency_hz,
                         const std::vector<Step>& steps, double phase_radians = 0) {
  Planar out;
  out.channel_count = channel_count;
  // Rounds each step by itself, just as the rendering loop does, so the buffer fits exactly. Two
  // steps of 0.48 frames come to 0 frames here, while rounding their sum would give 1.
  for (const Step& s : steps)
    out.frame_count += static_cast<size_t>(std::lround(s.seconds * rate_hz));
  out.samples.assign(channel_count * out.frame_count, 0.0f);
  size_t i = 0;
  for (const Step& s : steps) {
    const size_t end = i + static_cast<size_t>(std::lround(s.seconds * rate_hz));
    const double amplitude = from_db(s.amplitude_dbfs);
    for (; i < end; ++i) {
      // The phase follows i, which runs on across steps, so a new step changes the amplitude
      // without restarting the sine.
      const float v = static_cast<float>(
          amplitude *
          std::sin(2 * M_PI * frequency_hz * static_cast<double>(i) / rate_hz + phase_radians));
      for (size_t c = 0; c < channel_count; ++c) out.channel(c)[i] = v;
    }
  }
  return out;
}

// Song-like material: a chord progression with plucked envelopes, a kick and filtered noise,
// in sections of different loudness, slightly different on every channel.
inline Planar program(double rate_hz, size_t channel_count, double seconds, unsigned seed,
                      double level_db = -12) {
  Planar out;
  out.channel_count = channel_count;
  out.frame_count = static_cast<size_t>(std::lround(seconds * rate_hz));
  out.samples.assign(channel_count * out.frame_count, 0.0f);
  // One generator serves the channels in turn, so each gets different noise, yet the same seed
  // repeats the whole signal.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  const double chords[4][3] = {{220.0, 277.18, 329.63},
                               {196.0, 246.94, 293.66},
                               {174.61, 220.0, 261.63},
                               {164.81, 207.65, 246.94}};
  const double beat_seconds = 0.5;
  const double section_db[4] = {-14, -4, 0, -9};
  for (size_t c = 0; c < channel_count; ++c) {
    float* x = out.channel(c);
    double noise_state = 0;
    const double detune = 1.0 + 0.002 * static_cast<double>(c);
    for (size_t i = 0; i < out.frame_count; ++i) {
      const double t = static_cast<double>(i) / rate_hz;
      const double beat_time = std::fmod(t, beat_seconds);
      // A bar is four beats, 2 s, so the four chords repeat after 8 s: t = 9 gives bar 4 and chord
      // 0 again.
      const int bar = static_cast<int>(t / (4 * beat_seconds));
      const double* chord = chords[bar % 4];
      const double pluck = std::exp(-3.0 * beat_time);
      double v = 0;
      for (int k = 0; k < 3; ++k) v += 0.25 * pluck * std::sin(2 * M_PI * chord[k] * detune * t);
      v += 0.6 * std::exp(-25.0 * beat_time) *
           std::sin(2 * M_PI * (50.0 + 80.0 * std::exp(-30.0 * beat_time)) * beat_time);
      // One-pole low-pass: the state moves 30% of the way to each new random value.
      noise_state += 0.3 * (uniform(random) - noise_state);
      v += 0.08 * noise_state;
      // Sections last 8 s and repeat after 32 s. With level_db -12 the first is scaled by -26 dB
      // and the third by -12 dB.
      const int section = static_cast<int>(t / 8.0) % 4;
      x[i] = static_cast<float>(v * from_db(level_db + section_db[section]));
    }
  }
  return out;
}

}  // namespace test_signals
