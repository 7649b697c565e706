/*
 * Tests the limiter, the glue compressor and the biquad filters through their C interface, on
 * signals whose right result can be worked out by hand or measured separately. The limiter and the
 * compressor overwrite their samples, so a test that needs the input afterwards keeps a copy.
 * Gains are recovered by dividing output by input, and filter curves are computed from the
 * coefficients before a run over real samples is compared with them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "loudness_api.h"
#include "measured.h"
#include "test_signals.h"

namespace {

using test_signals::Planar;

Planar constant(size_t channel_count, size_t frame_count, float value) {
  Planar p;
  p.channel_count = channel_count;
  p.frame_count = frame_count;
  p.samples.assign(channel_count * frame_count, value);
  return p;
}

// Limits s in place and returns the reported reduction. The start value -1 is no valid reduction,
// so a result that was never written cannot pass for 0 dB.
double limit(Planar& s, double rate_hz, double ceiling) {
  double reduction_db = -1;
  EXPECT_EQ(dsp_limit_to(s.samples.data(), s.channel_count, s.frame_count, rate_hz, ceiling,
                         &reduction_db),
            DSP_OK);
  return reduction_db;
}

TEST(Limiter, KeepsSamplesAndPeaksBetweenThemUnderTheCeiling) {
  for (unsigned rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    Planar s = test_signals::program(rate, 2, 10, 11, 6);  // far over full scale
    const double reduction_db = limit(s, rate, 0.5);
    // A ceiling of 0.5 is about 6.02 dB below full scale, so input that exceeds full scale needs
    // more than 6 dB.
    EXPECT_GT(reduction_db, 6.0);
    float sample_peak = 0;
    for (float v : s.samples) sample_peak = std::max(sample_peak, std::fabs(v));
    EXPECT_LE(sample_peak, 0.5f);
    // The peak between samples is an interpolated measurement and gets 2 % of slack, up to 0.51;
    // the samples themselves get none.
    EXPECT_LE(measured::true_peak(s.samples.data(), 2, s.frame_count), 0.5 * 1.02);
  }
}

TEST(Limiter, LeavesQuietAudioUntouched) {
  const Planar original = test_signals::program(44100, 2, 3, 12, -20);
  Planar s = original;
  // Exactly zero, and the samples below must be identical: under the ceiling the limiter may not
  // even round.
  EXPECT_EQ(limit(s, 44100, 0.9), 0.0);
  EXPECT_EQ(s.samples, original.samples);
}

// A step from 0.1 to 1.0 against a ceiling of 0.5 (the interpolation overshoots at the edge, so
// the true peak is a little above 1): the gain must be down before the step (look-ahead), move
// there in small steps (no click) and recover afterwards.
TEST(Limiter, GainFallsAheadOfAStepWithoutJumpsAndRecovers) {
  const double rate = 48000;
  // 240 frames are 5 ms at 48000 Hz, the stretch in which the gain may come down before the step.
  const size_t look_ahead = 240;
  const size_t step_at = 4800, loud_end = 9600;
  Planar s = constant(1, 48000, 0.1f);
  for (size_t i = step_at; i < loud_end; ++i) s.samples[i] = 1.0f;
  const std::vector<float> input = s.samples;
  const double input_peak = measured::true_peak(input.data(), 1, input.size());
  ASSERT_GT(input_peak, 1.0);
  // The true peak decides, not the sample value of 1.0. A peak of 1.1, for example, gives 0.5 /
  // 1.1 = 0.455, a reduction of about 6.8 dB.
  const double lowest_gain = 0.5 / input_peak;
  EXPECT_NEAR(limit(s, rate, 0.5), -20 * std::log10(lowest_gain), 1e-4);

  std::vector<double> gain(s.frame_count);
  // The input is 0.1 or 1.0 throughout, so this never divides by zero.
  for (size_t i = 0; i < s.frame_count; ++i) gain[i] = s.samples[i] / input[i];
  // One frame before the look-ahead window opens the gain must still be 1, so the limiter does not
  // duck too early.
  EXPECT_NEAR(gain[step_at - look_ahead - 1], 1.0, 1e-6);
  EXPECT_LE(gain[step_at], 0.5 + 1e-6);
  // Tighter than the 0.5 above: the overshoot has to fit under the ceiling as well, so the gain is
  // near its lowest one frame ahead of the step.
  EXPECT_LT(gain[step_at - 1], 0.46);
  double largest_move = 0;
  for (size_t i = 1; i < s.frame_count; ++i)
    largest_move = std::max(largest_move, std::fabs(gain[i] - gain[i - 1]));
  // The steepest move allowed is that of a straight ramp over the window: from 1 to 0.455 in 240
  // frames is about 0.0023 a frame. A sudden drop would move 0.545 at once.
  EXPECT_LE(largest_move, (1 - lowest_gain) / look_ahead + 1e-6);
  EXPECT_LT(gain[loud_end + 480], 0.6);     // 10 ms after: still recovering
  EXPECT_GT(gain[loud_end + 24000], 0.99);  // 500 ms after: back
}

// Returns the average reduction and, through out_gain, the gain on the last sample of one second,
// when the level detector has settled. The value must not be zero, as the output is divided by it.
double compress_constant(float value, double threshold_db, double ratio, float* out_gain) {
  Planar s = constant(2, 48000, value);
  const double average =
      dsp_glue_compress(s.samples.data(), 2, s.frame_count, 48000, threshold_db, ratio, 0.03, 0.25);
  *out_gain = s.samples.back() / value;
  return average;
}

// A constant signal settles the detector on its exact level, so the steady gain shows the
// curve: below the knee, inside it, and above it.
TEST(GlueCompressor, SteadyGainFollowsTheKneeCurve) {
  // The expected gains describe a knee 6 dB wide, from 3 dB below the threshold to 3 dB above.
  // Inside it the gain is (1 / ratio - 1) * (over + 3)² / 12, so 2 dB over at ratio 2 gives -0.5 *
  // 25 / 12, about -1.04 dB. Above it the gain is (1 / ratio - 1) * over, so 10 dB over gives -5
  // dB.
  const struct {
    std::string name;
    double over_db;
    double ratio;
    double expected_gain_db;
  } cases[] = {
      {"below_knee", -4, 2, 0},
      {"at_threshold", 0, 2, -0.5 * 9.0 / 12.0},
      {"inside_knee", 2, 2, -0.5 * 25.0 / 12.0},
      {"above_knee", 10, 2, -5},
      {"above_knee_ratio_3", 10, 3, -10.0 * 2 / 3},
  };
  const double threshold_db = -20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float value = static_cast<float>(test_signals::from_db(threshold_db + c.over_db));
    float gain = 0;
    const double average = compress_constant(value, threshold_db, c.ratio, &gain);
    EXPECT_NEAR(20 * std::log10(gain), c.expected_gain_db, 0.01);
    // The average includes the attack, so it lies between nothing and the steady reduction.
    EXPECT_LE(average, -c.expected_gain_db + 1e-9);
    // Lets the attack cost at most a tenth: with a steady 5 dB the average must lie between 4.5
    // and 5 dB. With no reduction expected, both bounds close in on zero.
    EXPECT_GE(average, -c.expected_gain_db * 0.9 - 1e-9);
  }
}

TEST(GlueCompressor, QuietAudioIsUntouchedAndReportsNoReduction) {
  const Planar original = test_signals::program(44100, 2, 2, 13, -40);
  Planar s = original;
  EXPECT_EQ(dsp_glue_compress(s.samples.data(), 2, s.frame_count, 44100, 0, 2, 0.03, 0.25), 0.0);
  EXPECT_EQ(s.samples, original.samples);
}

// Evaluates the filter's transfer function on the unit circle at one frequency. k holds the three
// feed-forward coefficients and then the two feedback ones, scaled so that the leading feedback
// coefficient is 1 and is not stored.
double response_db(const double* k, double frequency_hz, double rate_hz) {
  const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * frequency_hz / rate_hz);
  const std::complex<double> h =
      (k[0] + k[1] * z1 + k[2] * z1 * z1) / (1.0 + k[3] * z1 + k[4] * z1 * z1);
  return 20 * std::log10(std::abs(h));
}

TEST(Biquad, ResponsesHaveTheirShape) {
  // The values follow from the filter shapes. A second-order high pass falls 40 dB per decade, so
  // 2.5 Hz under a 25 Hz corner gives -40, and a q of 0.707 gives -3.01 at the corner. A shelf has
  // half its decibels at its own frequency: 1.5 becomes 0.75.
  const struct {
    std::string name;
    dsp_biquad_type type;
    double frequency_hz, gain_db, q, probe_hz, expected_db;
  } cases[] = {
      {"high_pass_corner", DSP_BIQUAD_HIGH_PASS, 25, 0, 0.707, 25, -3.01},
      {"high_pass_passes", DSP_BIQUAD_HIGH_PASS, 25, 0, 0.707, 1000, 0},
      {"high_pass_stops", DSP_BIQUAD_HIGH_PASS, 25, 0, 0.707, 2.5, -40},
      {"peak_centre", DSP_BIQUAD_PEAK, 3000, -0.8, 0.8, 3000, -0.8},
      {"peak_far_away", DSP_BIQUAD_PEAK, 3000, -0.8, 0.8, 20, 0},
      {"low_shelf_bass", DSP_BIQUAD_LOW_SHELF, 120, 1.5, 0.707, 5, 1.5},
      {"low_shelf_middle", DSP_BIQUAD_LOW_SHELF, 120, 1.5, 0.707, 120, 0.75},
      {"low_shelf_treble", DSP_BIQUAD_LOW_SHELF, 120, 1.5, 0.707, 10000, 0},
      {"high_shelf_treble", DSP_BIQUAD_HIGH_SHELF, 9000, -1, 0.707, 22000, -1},
      {"high_shelf_middle", DSP_BIQUAD_HIGH_SHELF, 9000, -1, 0.707, 9000, -0.5},
      {"high_shelf_bass", DSP_BIQUAD_HIGH_SHELF, 9000, -1, 0.707, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double k[5];
    ASSERT_EQ(dsp_biquad_coefs(c.type, c.frequency_hz, 48000, c.gain_db, c.q, k), DSP_OK);
    EXPECT_NEAR(response_db(k, c.probe_hz, 48000), c.expected_db, 0.06);
  }
  double k[5];
  // A type value that names no filter must be refused with an error code.
  EXPECT_EQ(dsp_biquad_coefs(static_cast<dsp_biquad_type>(7), 100, 48000, 0, 0.707, k),
            DSP_BAD_ARGUMENT);
}

TEST(Biquad, RunMatchesTheResponseInPlaceAndOutOfPlace) {
  double k[5];
  dsp_biquad_coefs(DSP_BIQUAD_PEAK, 1000, 48000, -6, 0.9, k);
  // The sine sits on the centre frequency of the peak filter, so the full -6 dB shows in its
  // level.
  const Planar s = test_signals::sine_steps(48000, 1, 1000, {{0, 1}});
  std::vector<float> out(s.frame_count);
  dsp_biquad_run(s.samples.data(), out.data(), s.frame_count, k);
  std::vector<float> in_place = s.samples;
  // Input and output are the same buffer here, so a sample must be read before its place is
  // overwritten; the result has to match bit for bit.
  dsp_biquad_run(in_place.data(), in_place.data(), s.frame_count, k);
  EXPECT_EQ(in_place, out);
  float settled_peak = 0;
  // Only the second half is measured, leaving out the filter's start-up.
  for (size_t i = s.frame_count / 2; i < s.frame_count; ++i)
    settled_peak = std::max(settled_peak, std::fabs(out[i]));
  EXPECT_NEAR(20 * std::log10(settled_peak), -6, 0.01);
}

// A burst followed by silence: the decaying tail must reach exact zero without passing
// through subnormal values, which are slow on every target.
TEST(Biquad, TailsOfEveryTypeEndWithoutSubnormals) {
  const dsp_biquad_type types[] = {DSP_BIQUAD_HIGH_PASS, DSP_BIQUAD_PEAK, DSP_BIQUAD_LOW_SHELF,
                                   DSP_BIQUAD_HIGH_SHELF};
  for (dsp_biquad_type type : types) {
    SCOPED_TRACE(type);
    double k[5];
    dsp_biquad_coefs(type, type == DSP_BIQUAD_HIGH_SHELF ? 15000 : 100, 48000, 6, 0.707, k);
    // The long silence gives the tail time to shrink through the subnormal range, which a plain
    // recursive filter would enter on its way to zero.
    Planar s = test_signals::sine_steps(48000, 1, 1000, {{0, 0.01}, {-INFINITY, 5}});
    dsp_biquad_run(s.samples.data(), s.samples.data(), s.frame_count, k);
    // ASSERT stops at the first bad sample; EXPECT could report thousands of them.
    for (float v : s.samples) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
    EXPECT_EQ(s.samples.back(), 0.0f);
  }
}

}  // namespace
