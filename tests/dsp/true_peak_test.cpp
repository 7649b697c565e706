#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "measured.h"
#include "reference_loudness.h"
#include "test_signals.h"

namespace {

using test_signals::Planar;

double true_peak(const Planar& s) {
  return measured::true_peak(s.samples.data(), s.channel_count, s.frame_count);
}

double to_db(double linear) { return 20 * std::log10(linear); }

// The reference meter's oversampler sees an abrupt start as a step and overshoots there; a short
// fade keeps the comparison about the steady tone.
Planar faded(Planar s, size_t fade_frames) {
  for (size_t c = 0; c < s.channel_count; ++c) {
    for (size_t i = 0; i < fade_frames; ++i) {
      const float ramp = static_cast<float>(i) / static_cast<float>(fade_frames);
      s.channel(c)[i] *= ramp;
      s.channel(c)[s.frame_count - 1 - i] *= ramp;
    }
  }
  return s;
}

// Sines whose true peak is known and lies between samples (amplitude, frequency as a fraction
// of the rate, phase).
TEST(TruePeak, KnownAmplitudesWithinTolerance) {
  const struct {
    std::string name;
    double amplitude_dbfs;
    double rate_fraction;
    double phase_degrees;
  } cases[] = {
      {"quarter_rate_in_phase", -6.02, 0.25, 0}, {"quarter_rate_45", -6.02, 0.25, 45},
      {"sixth_rate_60", -6.02, 1.0 / 6, 60},     {"eighth_rate_67_5", -6.02, 0.125, 67.5},
      {"over_full_scale", 3.01, 0.25, 45},       {"low_tone", -1.0, 997.0 / 48000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Planar s =
        faded(test_signals::sine_steps(48000, 2, 48000 * c.rate_fraction, {{c.amplitude_dbfs, 1}},
                                       c.phase_degrees * M_PI / 180),
              480);
    const double peak_db = to_db(true_peak(s));
    EXPECT_LE(peak_db, c.amplitude_dbfs + 0.2);
    EXPECT_GE(peak_db, c.amplitude_dbfs - 0.4);
    EXPECT_NEAR(peak_db, to_db(reference::measure(s, 48000).true_peak), 0.3);
  }
}

TEST(TruePeak, AgreesWithReferenceOnProgram) {
  for (unsigned rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    const Planar s = test_signals::program(rate, 2, 20, rate, -3);
    EXPECT_NEAR(to_db(true_peak(s)), to_db(reference::measure(s, rate).true_peak), 0.3);
  }
}

// A quarter-rate sine at 45 degrees has its samples at 0.707 of its peak; between them the
// interpolation finds the peak, but only where twelve taps fit.
TEST(TruePeak, InterpolatesOnlyWhereAllTapsExist) {
  const auto peak_of_length = [](double seconds_at_48k) {
    return true_peak(test_signals::sine_steps(48000, 1, 12000, {{0, seconds_at_48k}}, M_PI / 4));
  };
  EXPECT_NEAR(peak_of_length(11.0 / 48000), std::sqrt(0.5), 1e-6);
  EXPECT_GT(peak_of_length(64.0 / 48000), 0.95);
}

TEST(TruePeak, SilenceAndEmptyAreZero) {
  EXPECT_EQ(true_peak(test_signals::sine_steps(48000, 2, 1000, {{-INFINITY, 1}})), 0.0);
  EXPECT_EQ(measured::true_peak(nullptr, 2, 0), 0.0);
}

}  // namespace
