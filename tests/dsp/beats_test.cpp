/*
 * Checks dsp::follow_beats, which walks from one known beat in both directions through the audio,
 * on click tracks whose beat times are known. The parameterized test compares whole paths over
 * steady and drifting tempos; the plain tests cover silence, a start at the edge, unusable
 * arguments and the C interface. Throughout, path.first is the number of the earliest followed
 * beat counted from the starting beat, so it is zero or negative here.
 */
#include "beats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis_api.h"
#include "signals.h"

namespace {

constexpr double RATE_HZ = 44100;

// Largest distance from each played beat to the followed beat of the same number.
double worst_beat_error(const dsp::BeatPath& path, const std::vector<double>& played,
                        size_t t0_index) {
  double worst = 0;
  for (size_t i = 0; i < path.times_seconds.size(); ++i) {
    // Converts a place in the path to a place in the played list. With t0_index 60 and path.first
    // -60, entry 0 is played beat 0 and entry 60 is the starting beat.
    const auto number = static_cast<ptrdiff_t>(t0_index) + path.first + static_cast<ptrdiff_t>(i);
    EXPECT_GE(number, 0);
    EXPECT_LT(number, static_cast<ptrdiff_t>(played.size()));
    // The EXPECT lines above record a failure but do not stop, so this return keeps the index
    // below within bounds. Infinity then fails the caller's limit too.
    if (number < 0 || number >= static_cast<ptrdiff_t>(played.size())) return INFINITY;
    worst = std::max(worst, std::fabs(path.times_seconds[i] - played[number]));
  }
  return worst;
}

struct DriftCase {
  const char* name;
  std::function<double(double)> bpm_at;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }

class BeatFollower : public testing::TestWithParam<DriftCase> {};

TEST_P(BeatFollower, StaysOnEveryBeatOfADriftingSong) {
  const double seconds = 60;
  const auto played = signals::beat_times(0.3, seconds - 0.1, GetParam().bpm_at);
  const auto audio = signals::click_track(played, seconds, RATE_HZ);
  // Start from a beat in the middle with the local beat length, as the Beatmapper does.
  const size_t t0_index = played.size() / 2;
  const double period = played[t0_index + 1] - played[t0_index];
  const auto path =
      dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, played[t0_index], period);
  EXPECT_EQ(path.times_seconds.size(), played.size());
  // The path must reach back to the very first played beat; together with the equal count this
  // pairs the two lists one to one.
  EXPECT_EQ(path.first, -static_cast<int>(t0_index));
  // The follower pulls 60 % of the way each beat, so it lags a drift by a few milliseconds.
  EXPECT_LT(worst_beat_error(path, played, t0_index), 0.015);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, BeatFollower,
    testing::Values(DriftCase{"steady_120", [](double) { return 120.0; }},
                    DriftCase{"ramp_120_to_126",
                              [](double t) {
                                // Steady at both ends with a straight ramp between: at t = 30 it
                                // gives 120 + 6 * 20 / 40 = 123.
                                return t < 10 ? 120.0 : t > 50 ? 126.0 : 120 + 6 * (t - 10) / 40;
                              }},
                    DriftCase{"drift_3_percent",
                              [](double t) {
                                // Swings between 116.4 and 123.6 BPM, one full cycle every 20
                                // seconds.
                                return 120 * (1 + 0.03 * std::sin(2 * std::numbers::pi * t / 20));
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatFollower, QuietPassagesKeepThePredictedBeat) {
  const signals::Samples silence(10 * 44100, 0.0f);
  const auto path = dsp::follow_beats(silence.data(), silence.size(), RATE_HZ, 5.0, 0.5);
  // From 5.0 s, nine steps of 0.5 s back reach 0.5 s and nine forward reach 9.5 s, which makes 19
  // beats with the start. Neither 0.0 s nor 10.0 s is expected.
  ASSERT_EQ(path.first, -9);
  ASSERT_EQ(path.times_seconds.size(), 19u);  // 0.5 s .. 9.5 s
  for (size_t i = 0; i < path.times_seconds.size(); ++i)
    EXPECT_NEAR(path.times_seconds[i], 0.5 + 0.5 * static_cast<double>(i), 1e-9);
}

TEST(BeatFollower, StartNearTheStartWalksNoBeatBackwards) {
  const auto audio = signals::click_track(120, 0.01, 5, RATE_HZ);
  const auto path = dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, 0.01, 0.5);
  EXPECT_EQ(path.first, 0);
  // Compared exactly: the starting beat is handed back as given, not moved to a nearby click. One
  // step back would be -0.49 s, before the audio.
  EXPECT_EQ(path.times_seconds.front(), 0.01);
  EXPECT_GT(path.times_seconds.size(), 8u);
}

TEST(BeatFollower, UnusableBeatLengthsReturnTheKnownBeatAlone) {
  const auto audio = signals::click_track(120, 0.0, 5, RATE_HZ);
  const double inf = std::numeric_limits<double>::infinity();
  // The last two are positive and finite but still too short to follow: 0.004 s is about 176
  // samples.
  for (const double period : {0.0, -0.5, std::nan(""), inf, -inf, 1e-9, 0.004}) {
    const auto path = dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, 2.0, period);
    EXPECT_EQ(path.first, 0) << period;
    EXPECT_EQ(path.times_seconds, std::vector<double>{2.0}) << period;
  }
  // Without a usable start there is no known beat to return, so the path is empty instead of
  // holding one entry.
  EXPECT_TRUE(dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, std::nan(""), 0.5)
                  .times_seconds.empty());
}

TEST(BeatFollower, UnusableDriftLimitsFallBackToTheDefault) {
  const auto audio = signals::click_track(120, 0.0, 10, RATE_HZ);
  const auto expected = dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, 5.0, 0.5);
  // Infinity does not mean "no limit" here; it gives exactly the same times as leaving the
  // argument out.
  for (const double drift : {std::nan(""), -1.0, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(dsp::follow_beats(audio.data(), audio.size(), RATE_HZ, 5.0, 0.5, drift).times_seconds,
              expected.times_seconds)
        << drift;
}

TEST(BeatFollower, CInterfaceHandsOverThePath) {
  const auto mono = signals::click_track(120, 0.25, 6, RATE_HZ);
  const float* channels[] = {mono.data()};
  dsp_beat_path* path = dsp_beat_path_new();
  ASSERT_NE(path, nullptr);
  dsp_follow_beats(channels, 1, mono.size(), RATE_HZ, 2.25, 0.5, 0.12, path);
  // Clicks lie at 0.25 s and every 0.5 s after it, so four come before 2.25 s and twelve fit into
  // 6 s. Both checks are ASSERTs because the next line reads entry 0.
  ASSERT_EQ(dsp_beat_path_first(path), -4);
  ASSERT_EQ(dsp_beat_path_count(path), 12u);
  EXPECT_NEAR(dsp_beat_path_times_seconds(path)[0], 0.25, 0.006);
  dsp_beat_path_free(path);
}

}  // namespace
