// Test signals made on the fly: click tracks, groove loops, chords and tones.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace signals {

using Samples = std::vector<float>;

inline size_t sample_count_of(double seconds, double rate_hz) {
  return static_cast<size_t>(std::floor(seconds * rate_hz));
}

// A short decaying burst (noise-like chirp) added at `at_seconds`.
inline void add_click(Samples& out, double rate_hz, double at_seconds, float gain = 0.8f,
                      double tone_hz = 1800) {
  const auto start = static_cast<ptrdiff_t>(std::llround(at_seconds * rate_hz));
  const auto length = static_cast<ptrdiff_t>(0.02 * rate_hz);
  for (ptrdiff_t i = 0; i < length; ++i) {
    const ptrdiff_t at = start + i;
    if (at < 0 || at >= static_cast<ptrdiff_t>(out.size())) continue;
    const double t = static_cast<double>(i) / rate_hz;
    out[at] += gain * static_cast<float>(std::exp(-t / 0.004) *
                                         std::sin(2 * std::numbers::pi * tone_hz * t));
  }
}

// Beat times in seconds of a tempo curve bpm(t): integrates beats/second from `first_seconds`.
inline std::vector<double> beat_times(double first_seconds, double seconds,
                                      const std::function<double(double)>& bpm_at) {
  std::vector<double> times;
  const double dt = 1e-4;
  double phase = 0;  // beats since the first
  times.push_back(first_seconds);
  for (double t = first_seconds; t < seconds; t += dt) {
    const double next = phase + bpm_at(t) / 60.0 * dt;
    if (std::floor(next) > std::floor(phase))
      times.push_back(t + dt * (std::floor(next) - phase) / (next - phase));
    phase = next;
  }
  return times;
}

inline Samples click_track(const std::vector<double>& times, double seconds, double rate_hz) {
  Samples out(sample_count_of(seconds, rate_hz), 0.0f);
  for (double t : times) add_click(out, rate_hz, t);
  return out;
}

inline Samples click_track(double bpm, double offset_seconds, double seconds, double rate_hz) {
  return click_track(beat_times(offset_seconds, seconds, [&](double) { return bpm; }), seconds,
                     rate_hz);
}

// Drums: kick on beats 1 and 3, noise snare on 2 and 4, noise hats on every eighth.
inline Samples drums(double bpm, double offset_seconds, double seconds, double rate_hz) {
  Samples out(sample_count_of(seconds, rate_hz), 0.0f);
  const double beat = 60.0 / bpm;
  unsigned noise = 12345;
  auto next_noise = [&] {
    noise = noise * 1103515245u + 12345u;
    return static_cast<float>((noise >> 9) & 0x3fff) / 8192.0f - 1.0f;
  };
  for (int b = 0; offset_seconds + b * beat < seconds; ++b) {
    const double t0 = offset_seconds + b * beat;
    const auto start = static_cast<size_t>(std::llround(t0 * rate_hz));
    const bool kick = b % 2 == 0;
    for (size_t i = 0; i < static_cast<size_t>(0.15 * rate_hz) && start + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / rate_hz;
      if (kick) {
        const double f = 50 + 90 * std::exp(-t / 0.03);
        out[start + i] +=
            0.9f * static_cast<float>(std::exp(-t / 0.08) * std::sin(2 * std::numbers::pi * f * t));
      } else {
        out[start + i] += 0.5f * static_cast<float>(std::exp(-t / 0.05)) * next_noise();
      }
    }
    for (int half = 0; half < 2; ++half) {
      const auto hat = static_cast<size_t>(std::llround((t0 + half * beat / 2) * rate_hz));
      for (size_t i = 0; i < static_cast<size_t>(0.03 * rate_hz) && hat + i < out.size(); ++i)
        out[hat + i] += 0.15f *
                        static_cast<float>(std::exp(-static_cast<double>(i) / rate_hz / 0.01)) *
                        next_noise();
    }
  }
  return out;
}

// A drum loop with a bass line.
inline Samples groove(double bpm, double offset_seconds, double seconds, double rate_hz) {
  Samples out = drums(bpm, offset_seconds, seconds, rate_hz);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate_hz;
    out[i] += 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * 55.0 * t));
  }
  return out;
}

inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Chords (lists of MIDI notes), one after another, each with three harmonics.
inline Samples chords(const std::vector<std::vector<int>>& progression, double chord_seconds,
                      double rate_hz) {
  const size_t per_chord = sample_count_of(chord_seconds, rate_hz);
  Samples out(per_chord * progression.size(), 0.0f);
  for (size_t c = 0; c < progression.size(); ++c) {
    for (int note : progression[c]) {
      const double hz = midi_hz(note);
      for (size_t i = 0; i < per_chord; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        double v = 0;
        for (int h = 1; h <= 3; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / h;
        out[c * per_chord + i] += 0.1f * static_cast<float>(v);
      }
    }
  }
  return out;
}

// Uniform white noise from -gain to gain, one sequence per seed.
inline Samples white_noise(double seconds, double rate_hz, unsigned seed, float gain) {
  Samples out(sample_count_of(seconds, rate_hz));
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-gain, gain);
  for (float& v : out) v = uniform(random);
  return out;
}

// Pink noise (3 dB less power an octave up) from white noise through a sum of one-pole
// filters, close to its ideal slope across the audible band at 44.1 kHz.
inline Samples pink_noise(double seconds, double rate_hz, unsigned seed, float gain) {
  Samples out = white_noise(seconds, rate_hz, seed, 1.0f);
  constexpr double poles[] = {0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616};
  constexpr double weights[] = {0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898};
  double state[6] = {};
  double previous = 0;
  for (float& v : out) {
    const double white = v;
    double pink = white * 0.5362 + previous * 0.115926;
    for (int i = 0; i < 6; ++i) {
      state[i] = poles[i] * state[i] + weights[i] * white;
      pink += state[i];
    }
    previous = white;
    v = gain * static_cast<float>(pink * 0.2);
  }
  return out;
}

// Brown noise (6 dB less power an octave up): white noise through a leaky integrator.
inline Samples brown_noise(double seconds, double rate_hz, unsigned seed, float gain) {
  Samples out = white_noise(seconds, rate_hz, seed, 1.0f);
  double level = 0;
  for (float& v : out) {
    level = 0.998 * level + 0.06 * v;
    v = gain * static_cast<float>(level);
  }
  return out;
}

inline Samples tone(double hz, double seconds, double rate_hz, float gain = 0.5f) {
  Samples out(sample_count_of(seconds, rate_hz));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = gain * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate_hz));
  return out;
}

}  // namespace signals
