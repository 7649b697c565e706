/*
 * Runs the tempo analysis on synthetic click tracks and drum grooves whose tempo and first beat
 * are known, then compares the estimate with them. The parameterised cases cover fractional
 * tempos, two sample rates and fast tempos reported at half speed. Separate tests pin the edges:
 * the shortest usable input, silence, the hop size, rounding to whole tempos and the C interface.
 */
#include "tempo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis_api.h"
#include "onset.h"
#include "signals.h"

namespace {

// The signal is made at bpm, while expected_bpm is what the analysis should report; they differ
// where a fast tempo is halved, as 175 to 87.5.
struct TempoCase {
  const char* name;
  bool groove;
  double bpm;
  double offset_seconds;
  double rate_hz;
  double expected_bpm;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes.
void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }

// The 160 and 175 cases bracket the point where halving sets in: the first is kept, the second
// halved.
std::vector<TempoCase> tempo_cases() {
  return {
      {"clicks_120", false, 120, 0.0, 44100, 120},
      {"clicks_128_offset", false, 128, 0.13, 44100, 128},
      {"clicks_90_at_48k", false, 90, 0.4, 48000, 90},
      {"clicks_fractional_123_45", false, 123.45, 0.21, 44100, 123.45},
      {"clicks_fractional_97_3", false, 97.3, 0.05, 44100, 97.3},
      {"clicks_160_kept", false, 160, 0.1, 44100, 160},
      {"clicks_175_halved", false, 175, 0.1, 44100, 87.5},
      {"clicks_180_halved", false, 180, 0.3, 44100, 90},
      {"groove_95", true, 95, 0.25, 44100, 95},
      {"groove_124", true, 124, 0.0, 44100, 124},
      {"groove_140_at_48k", true, 140, 0.33, 48000, 140},
      {"groove_fractional_111_5", true, 111.5, 0.1, 44100, 111.5},
  };
}

class TempoAnalysis : public testing::TestWithParam<TempoCase> {};

TEST_P(TempoAnalysis, FindsTempoAndFirstBeat) {
  const TempoCase& c = GetParam();
  const double seconds = 30;
  const auto audio = c.groove ? signals::groove(c.bpm, c.offset_seconds, seconds, c.rate_hz)
                              : signals::click_track(c.bpm, c.offset_seconds, seconds, c.rate_hz);
  const auto estimate = dsp::analyze_tempo(audio.data(), audio.size(), c.rate_hz);
  ASSERT_TRUE(estimate);
  EXPECT_NEAR(estimate->bpm, c.expected_bpm, 0.02);
  const double beat = 60.0 / estimate->bpm;
  // The first beat must lie within one reported beat of the start, otherwise an earlier beat of
  // the same grid would have fitted.
  EXPECT_LT(estimate->first_beat_seconds, beat);
  // The reported beat grid lands on the played one (within about one envelope frame).
  const double miss = std::remainder(estimate->first_beat_seconds - c.offset_seconds, 60.0 / c.bpm);
  // std::remainder gives the signed distance to the nearest played beat, so a first beat one or
  // more whole beats from the offset still counts as a hit. At 175 BPM played beats are 0.343 s
  // apart, and a first beat at 0.443 s with offset 0.1 s misses by about 0.
  EXPECT_LT(std::fabs(miss), 0.011) << "first beat " << estimate->first_beat_seconds;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Signals, TempoAnalysis, testing::ValuesIn(tempo_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempoAnalysis, WholeTempoComesOutWhole) {
  const auto audio = signals::click_track(126, 0.0, 20, 44100);
  const auto estimate = dsp::analyze_tempo(audio.data(), audio.size(), 44100);
  ASSERT_TRUE(estimate);
  // Exact equality, unlike the 0.02 tolerance above: a whole tempo must come out without a
  // fraction.
  EXPECT_EQ(estimate->bpm, 126.0);
}

TEST(TempoAnalysis, NeedsFourSecondsOfFrames) {
  // 4 s at 44100 / 221 frames per second are 798.2 frames: 798 are too few, 799 enough.
  for (const auto& [sample_count, found] : std::vector<std::pair<size_t, bool>>{
           {0, false}, {799 * 221 - 1, false}, {799 * 221, true}}) {
    signals::Samples audio(sample_count, 0.0f);
    // A click every half second, so the length alone separates the refused inputs from the
    // accepted one.
    for (size_t i = 0; i < audio.size(); i += 22050) signals::add_click(audio, 44100, i / 44100.0);
    EXPECT_EQ(dsp::analyze_tempo(audio.data(), audio.size(), 44100).has_value(), found)
        << sample_count;
  }
}

TEST(TempoAnalysis, SilenceGivesTheFirstCandidates) {
  const signals::Samples silence(5 * 44100, 0.0f);
  const auto estimate = dsp::analyze_tempo(silence.data(), silence.size(), 44100);
  ASSERT_TRUE(estimate);
  EXPECT_DOUBLE_EQ(estimate->bpm, 58.8);
  EXPECT_EQ(estimate->first_beat_seconds, 0.0);
}

// 44100 / 200 is 220.5 and gives 221, but 8000 / 200 would be 40 and 64 is expected, so low rates
// get fewer frames per second.
TEST(TempoAnalysis, HopIsAboutTwoHundredFramesPerSecond) {
  EXPECT_EQ(dsp::onset_hop_sample_count(44100), 221u);
  EXPECT_EQ(dsp::onset_hop_sample_count(48000), 240u);
  EXPECT_EQ(dsp::onset_hop_sample_count(8000), 64u);
}

// A distance of 0.06 from a whole tempo still snaps and 0.07 does not; values left unsnapped are
// rounded to hundredths, as 99.456 to 99.46.
TEST(TempoAnalysis, SnapsNearWholeTempos) {
  for (const auto& [measured, snapped] : std::vector<std::pair<double, double>>{
           {127.95, 128}, {128.06, 128}, {127.93, 127.93}, {99.456, 99.46}, {140.004, 140}})
    EXPECT_DOUBLE_EQ(dsp::snap_bpm(measured), snapped) << measured;
}

TEST(TempoAnalysis, CInterfaceMixesChannels) {
  // Clicks only in the left channel: the mix still carries them.
  const auto left = signals::click_track(100, 0.2, 12, 44100);
  const signals::Samples right(left.size(), 0.0f);
  const float* channels[] = {left.data(), right.data()};
  double bpm = 0, first_beat = 0;
  ASSERT_EQ(dsp_analyze_tempo(channels, 2, left.size(), 44100, &bpm, &first_beat), DSP_OK);
  EXPECT_EQ(bpm, 100.0);
  // The same channels cut to 44100 samples last one second, too short for an estimate, which the C
  // interface reports as a status of its own.
  EXPECT_EQ(dsp_analyze_tempo(channels, 2, 44100, 44100, &bpm, &first_beat), DSP_NO_RESULT);
}

}  // namespace
