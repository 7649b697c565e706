// A long signal measured and processed in pieces gives exactly what one run over all of it gives,
// whatever the pieces' sizes: the pieces here are uneven, some shorter than the limiter's
// look-ahead or the true peak's taps, with loud events where pieces meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "loudness_api.h"
#include "measured.h"
#include "test_signals.h"

namespace {

using test_signals::Planar;

constexpr double kRate = 44100;

// A program signal far over the ceilings used here, with full-scale clicks spread over it.
Planar loud_program() {
  Planar s = test_signals::program(kRate, 2, 6, 23, 8);
  for (size_t c = 0; c < s.channel_count; ++c) {
    for (size_t at = 997; at < s.frame_count; at += 14431) s.samples[c * s.frame_count + at] = 1.4f;
  }
  return s;
}

// Piece sizes that cycle through short and long ones.
std::vector<size_t> pieces_of(size_t frame_count) {
  const size_t sizes[] = {1, 5, 6, 11, 63, 64, 65, 200, 221, 4410, 30000};
  std::vector<size_t> pieces;
  for (size_t at = 0, k = 0; at < frame_count; ++k) {
    const size_t n = std::min(sizes[k % std::size(sizes)], frame_count - at);
    pieces.push_back(n);
    at += n;
  }
  return pieces;
}

// The window a piece [at, at + n) is limited in: the piece and up to `margin` frames either side.
struct Window {
  size_t origin;
  size_t frames;
  std::vector<float> samples;  // planar, `frames` a channel
};

Window window_of(const Planar& s, size_t at, size_t n, size_t margin) {
  Window w{at > margin ? at - margin : 0, 0, {}};
  w.frames = std::min(s.frame_count, at + n + margin) - w.origin;
  w.samples.resize(s.channel_count * w.frames);
  for (size_t c = 0; c < s.channel_count; ++c) {
    std::copy_n(s.samples.begin() + c * s.frame_count + w.origin, w.frames,
                w.samples.begin() + c * w.frames);
  }
  return w;
}

TEST(Pieces, LoudnessAndTruePeakAreTheWholeBuffersValues) {
  const Planar s = loud_program();
  double whole_lufs = 0;
  ASSERT_EQ(dsp_measure_lufs(s.samples.data(), 2, s.frame_count, kRate, &whole_lufs), DSP_OK);
  const double whole_peak = measured::true_peak(s.samples.data(), 2, s.frame_count);

  dsp_loudness_meter* loudness = dsp_loudness_meter_new(2, s.frame_count, kRate);
  dsp_true_peak_meter* peak = dsp_true_peak_meter_new(2, s.frame_count);
  ASSERT_TRUE(loudness && peak);
  size_t at = 0;
  for (size_t n : pieces_of(s.frame_count)) {
    dsp_loudness_meter_add(loudness, s.samples.data() + at, s.frame_count, n);
    EXPECT_EQ(dsp_true_peak_meter_add(peak, s.samples.data() + at, s.frame_count, n), DSP_OK);
    at += n;
  }
  EXPECT_EQ(dsp_loudness_meter_result(loudness), whole_lufs);
  EXPECT_EQ(dsp_true_peak_meter_result(peak), whole_peak);
  dsp_loudness_meter_free(loudness);
  dsp_true_peak_meter_free(peak);
}

// Which pairs count towards the true peak is known only at the end: the early pairs peak above
// every sample so far (a quarter-rate sine at 45 degrees: samples at 0.39, peaks at 0.55), and a
// later sample sets the peak that decides whether they count.
TEST(Pieces, TruePeakKeepsEarlyPairsUntilTheSamplePeakIsKnown) {
  for (const float late_peak : {0.95f, 0.5f}) {
    SCOPED_TRACE(late_peak);
    std::vector<float> x(4000, 0.0f);
    for (size_t i = 100; i < 140; ++i) x[i] = 0.55f * std::sin(M_PI * i / 2 + M_PI / 4);
    x[3000] = late_peak;
    const double whole = measured::true_peak(x.data(), 1, x.size());
    dsp_true_peak_meter* meter = dsp_true_peak_meter_new(1, x.size());
    for (size_t at = 0; at < x.size(); at += 7) {
      dsp_true_peak_meter_add(meter, x.data() + at, x.size(), std::min<size_t>(7, x.size() - at));
    }
    EXPECT_EQ(dsp_true_peak_meter_result(meter), whole);
    dsp_true_peak_meter_free(meter);
    if (late_peak == 0.95f)
      EXPECT_EQ(whole, 0.95f);
    else
      EXPECT_NEAR(whole, 0.55, 0.02);
  }
}

TEST(Pieces, LimiterAndMasterPassAreTheWholeBuffersRun) {
  const Planar source = loud_program();
  for (const double ceiling : {0.5, 0.9}) {
    SCOPED_TRACE(ceiling);
    Planar whole = source;
    double whole_reduction = 0;
    ASSERT_EQ(
        dsp_limit_to(whole.samples.data(), 2, whole.frame_count, kRate, ceiling, &whole_reduction),
        DSP_OK);

    // Each piece in a window of its own: the piece and the margin either side.
    const size_t margin = dsp_limiter_margin(kRate);
    Planar pieced = source;
    dsp_limiter* limiter = dsp_limiter_new(2, source.frame_count, kRate, ceiling, 30000);
    ASSERT_TRUE(limiter);
    size_t at = 0;
    for (size_t n : pieces_of(source.frame_count)) {
      Window w = window_of(source, at, n, margin);
      dsp_limiter_run(limiter, w.samples.data(), w.origin, w.frames, at, n);
      for (size_t c = 0; c < 2; ++c) {
        std::copy_n(w.samples.begin() + c * w.frames + (at - w.origin), n,
                    pieced.samples.begin() + c * source.frame_count + at);
      }
      at += n;
    }
    EXPECT_EQ(dsp_limiter_reduction_db(limiter), whole_reduction);
    EXPECT_EQ(pieced.samples, whole.samples);
    dsp_limiter_free(limiter);

    // A mastering pass at +3 dB measures what the limited whole buffer measures.
    Planar boosted = source;
    const float gain = static_cast<float>(std::pow(10.0, 3.0 / 20.0));
    for (float& v : boosted.samples) v *= gain;
    double reduction = 0, lufs = 0;
    dsp_limit_to(boosted.samples.data(), 2, boosted.frame_count, kRate, ceiling, &reduction);
    dsp_measure_lufs(boosted.samples.data(), 2, boosted.frame_count, kRate, &lufs);
    const double tp =
        20.0 *
        std::log10(measured::true_peak(boosted.samples.data(), 2, boosted.frame_count) + 1e-12);

    const double ceiling_dbtp = 20.0 * std::log10(ceiling);
    dsp_master_pass* pass =
        dsp_master_pass_new(2, source.frame_count, kRate, 3.0, ceiling_dbtp, 30000);
    ASSERT_TRUE(pass);
    at = 0;
    for (size_t n : pieces_of(source.frame_count)) {
      Window w = window_of(source, at, n, margin);
      EXPECT_EQ(dsp_master_pass_run(pass, w.samples.data(), w.origin, w.frames, at, n), DSP_OK);
      at += n;
    }
    double measured[3];
    dsp_master_pass_result(pass, measured);
    dsp_master_pass_free(pass);
    // the ceiling goes through dB and back, so the limiter's gains may differ in the last bit
    EXPECT_NEAR(measured[0], lufs, 1e-6);
    EXPECT_NEAR(measured[1], tp, 1e-4);
    EXPECT_NEAR(measured[2], reduction, 1e-4);
  }
}

TEST(Pieces, GlueAndFiltersCarryTheirStateAcross) {
  const Planar source = test_signals::program(kRate, 2, 3, 5, 12);
  Planar whole = source;
  const double whole_reduction =
      dsp_glue_compress(whole.samples.data(), 2, whole.frame_count, kRate, -20, 3, 0.02, 0.15);
  double coefficients[5];
  ASSERT_EQ(dsp_biquad_coefs(DSP_BIQUAD_LOW_SHELF, 80, kRate, 2, 0.707, coefficients), DSP_OK);
  std::vector<float> filtered(source.samples.begin(), source.samples.begin() + source.frame_count);
  dsp_biquad_run(filtered.data(), filtered.data(), filtered.size(), coefficients);

  Planar pieced = source;
  std::vector<float> pieced_filtered(filtered.size());
  std::copy_n(source.samples.begin(), filtered.size(), pieced_filtered.begin());
  dsp_glue* glue = dsp_glue_new(kRate, -20, 3, 0.02, 0.15);
  double state[4] = {0, 0, 0, 0};
  size_t at = 0;
  for (size_t n : pieces_of(source.frame_count)) {
    dsp_glue_run(glue, pieced.samples.data() + at, 2, source.frame_count, n);
    dsp_biquad_run_piece(pieced_filtered.data() + at, pieced_filtered.data() + at, n, coefficients,
                         state);
    at += n;
  }
  EXPECT_EQ(dsp_glue_result(glue), whole_reduction);
  EXPECT_EQ(pieced.samples, whole.samples);
  EXPECT_EQ(pieced_filtered, filtered);
  dsp_glue_free(glue);
}

}  // namespace
