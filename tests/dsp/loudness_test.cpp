/*
 * Feeds generated planar signals to the core's loudness call and checks the values that come back.
 * Gated and stepped sines are held to both a nominal level and the libebur128 reading, program
 * material to the reference alone. The remaining tests cover input with no measurable loudness and
 * that measuring leaves the samples alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "loudness_api.h"
#include "reference_loudness.h"
#include "test_signals.h"

namespace {

using test_signals::Planar;
using test_signals::Step;

// A failed call is recorded by EXPECT_EQ without ending the test, so the caller still gets a
// number to compare.
double measure(const Planar& s, double rate_hz) {
  double lufs = 0;
  EXPECT_EQ(dsp_measure_lufs(s.samples.data(), s.channel_count, s.frame_count, rate_hz, &lufs),
            DSP_OK);
  return lufs;
}

struct ReferenceCase {
  std::string name;
  double expected_lufs;  // NAN: program material, compared with the reference only
  Planar signal;
  unsigned rate_hz;
};

std::vector<ReferenceCase> reference_cases() {
  using test_signals::program;
  using test_signals::sine_steps;
  // In relative_gate the ungated mean would be about -24.2, which puts the gate 10 LU lower at
  // about -34.2; the -36 parts fall under it and only the -23 part counts.
  return {
      {"steady_minus_23", -23.0, sine_steps(48000, 2, 1000, {{-23, 20}}), 48000},
      {"steady_minus_33", -33.0, sine_steps(48000, 2, 1000, {{-33, 20}}), 48000},
      {"relative_gate", -23.0, sine_steps(48000, 2, 1000, {{-36, 10}, {-23, 60}, {-36, 10}}),
       48000},
      {"absolute_gate", -23.0,
       sine_steps(48000, 2, 1000, {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}), 48000},
      {"level_steps", -23.0, sine_steps(48000, 2, 1000, {{-26, 20}, {-20, 20.1}, {-26, 20}}),
       48000},
      {"steady_44100", -23.0, sine_steps(44100, 2, 1000, {{-23, 20}}), 44100},
      {"program_stereo_44100", NAN, program(44100, 2, 40, 1), 44100},
      {"program_stereo_48000", NAN, program(48000, 2, 40, 2, -20), 48000},
      {"program_mono_22050", NAN, program(22050, 1, 30, 3), 22050},
      {"program_three_channels_96000", NAN, program(96000, 3, 20, 4, -30), 96000},
      {"program_with_partial_tail", NAN, program(44100, 2, 12.345, 5), 44100},
  };
}

TEST(MeasureLufs, AgreesWithReferenceMeter) {
  for (const ReferenceCase& c : reference_cases()) {
    SCOPED_TRACE(c.name);
    const double ours = measure(c.signal, c.rate_hz);
    EXPECT_NEAR(ours, reference::measure(c.signal, c.rate_hz).loudness_lufs, 0.02);
    if (!std::isnan(c.expected_lufs)) {
      EXPECT_NEAR(ours, c.expected_lufs, 0.1);
    }
  }
}

TEST(MeasureLufs, FullScaleSineOnOneChannelIsAboutMinusThree) {
  Planar s = test_signals::sine_steps(48000, 2, 1000, {{0, 5}});
  // The power of both channels is summed, so two full-scale sines would read about 0; silencing
  // one halves the power and gives -3.
  for (size_t i = 0; i < s.frame_count; ++i) s.channel(1)[i] = 0;
  EXPECT_NEAR(measure(s, 48000), -3.0, 0.05);
}

TEST(MeasureLufs, NothingAboveTheAbsoluteGateIsMinusInfinity) {
  const struct {
    std::string name;
    // The 0.35 s signal is loud enough but never fills one 400 ms gating block.
    Planar signal;
  } cases[] = {
      {"silence", test_signals::sine_steps(48000, 2, 1000, {{-INFINITY, 5}})},
      {"below_gate", test_signals::sine_steps(48000, 2, 1000, {{-75, 5}})},
      {"shorter_than_one_block", test_signals::sine_steps(48000, 2, 1000, {{-10, 0.35}})},
      {"no_frames", test_signals::sine_steps(48000, 2, 1000, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double lufs = measure(c.signal, 48000);
    EXPECT_TRUE(std::isinf(lufs) && lufs < 0) << lufs;
  }
  // Starts at 0 so that minus infinity can only come from the call.
  double no_channels = 0;
  EXPECT_EQ(dsp_measure_lufs(nullptr, 0, 48000, 48000, &no_channels), DSP_OK);
  EXPECT_TRUE(std::isinf(no_channels) && no_channels < 0);
}

TEST(MeasureLufs, LeavesTheInputUnchanged) {
  const Planar original = test_signals::program(44100, 2, 3, 7);
  Planar copy = original;
  measure(copy, 44100);
  // Exact equality, so even a last-bit change to a sample fails.
  EXPECT_EQ(copy.samples, original.samples);
}

}  // namespace
