#include "wsola.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "signals.h"
#include "stretch_api.h"

namespace {

signals::Samples stretch(const signals::Samples& input, double rate, double rate_hz) {
  signals::Samples output(dsp::wsola_output_frame_count(input.size(), rate));
  const float* in[] = {input.data()};
  float* out[] = {output.data()};
  EXPECT_EQ(dsp::wsola_stretch(in, 1, input.size(), rate, rate_hz, out), dsp::StretchStatus::ok);
  return output;
}

// Frequency from upward zero crossings (linearly interpolated) over the middle of the signal.
double measured_hz(const signals::Samples& s, double rate_hz) {
  const size_t from = s.size() / 10, to = s.size() - s.size() / 10;
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < to; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double at = static_cast<double>(i) + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) * rate_hz / (last - first);
}

double cents(double hz, double reference_hz) { return 1200 * std::log2(hz / reference_hz); }

TEST(WsolaStretch, OutputLengthIsExact) {
  const struct {
    size_t input;
    double rate;
    size_t output;
  } cases[] = {{44100, 2.0, 22050}, {44100, 0.5, 88200}, {1000, 1.5, 666},    {1000, 1.00005, 1000},
               {100, 0.9, 111},     {0, 1.25, 0},        {44100, 1.05, 42000}};
  for (const auto& c : cases) {
    EXPECT_EQ(dsp::wsola_output_frame_count(c.input, c.rate), c.output) << c.rate;
    const auto input = signals::tone(440, static_cast<double>(c.input) / 44100, 44100);
    EXPECT_EQ(stretch(input, c.rate, 44100).size(), c.output) << c.input << " at " << c.rate;
  }
}

TEST(WsolaStretch, FrameIsThePowerOfTwoOverFortyMilliseconds) {
  for (const auto& [rate_hz, frame] : std::vector<std::pair<double, size_t>>{
           {44100, 2048}, {48000, 2048}, {88200, 4096}, {96000, 4096}, {22050, 1024}})
    EXPECT_EQ(dsp::wsola_frame_sample_count(rate_hz), frame) << rate_hz;
}

TEST(WsolaStretch, SteadyTonesKeepTheirPitch) {
  for (const double rate : {0.5, 0.9, 1.05, 1.25, 2.0}) {
    for (const double hz : {110.0, 440.0, 1234.5}) {
      const auto output = stretch(signals::tone(hz, 3, 44100), rate, 44100);
      EXPECT_LT(std::fabs(cents(measured_hz(output, 44100), hz)), 1.0)
          << hz << " Hz at rate " << rate;
    }
  }
}

TEST(WsolaStretch, ClicksStayInTime) {
  const double rate_hz = 44100;
  const double bpm = 120, seconds = 12;
  const auto input = signals::click_track(bpm, 0.25, seconds, rate_hz);
  for (const double rate : {0.9, 1.05, 1.25}) {
    const auto output = stretch(input, rate, rate_hz);
    // Every click appears within about a search radius (N / 4 = 11.6 ms) of its stretched time;
    // one caught by a single window edge keeps only part of its level.
    for (double t = 0.25; t < seconds - 0.5; t += 60 / bpm) {
      const auto expected = static_cast<ptrdiff_t>(t / rate * rate_hz);
      const auto reach = static_cast<ptrdiff_t>(0.015 * rate_hz);
      float peak = 0;
      for (ptrdiff_t i = std::max<ptrdiff_t>(0, expected - reach);
           i < std::min<ptrdiff_t>(output.size(), expected + reach + 882); ++i)
        peak = std::max(peak, std::fabs(output[i]));
      EXPECT_GT(peak, 0.25f) << "click at " << t << " s, rate " << rate;
    }
    // And nothing loud sits between the clicks.
    for (double t = 0.25; t < seconds - 0.5; t += 60 / bpm) {
      const auto gap = static_cast<ptrdiff_t>((t + 0.25) / rate * rate_hz);
      EXPECT_LT(std::fabs(output[gap]), 0.05f) << "between clicks at " << t << " s";
    }
  }
}

TEST(WsolaStretch, ChannelsMoveTogether) {
  const auto left = signals::groove(100, 0.1, 4, 44100);
  signals::Samples right(left.size());
  for (size_t i = 0; i < left.size(); ++i) right[i] = -0.5f * left[i];
  const size_t out_count = dsp::wsola_output_frame_count(left.size(), 1.25);
  signals::Samples out_left(out_count), out_right(out_count);
  const float* in[] = {left.data(), right.data()};
  float* out[] = {out_left.data(), out_right.data()};
  ASSERT_EQ(dsp::wsola_stretch(in, 2, left.size(), 1.25, 44100, out), dsp::StretchStatus::ok);
  for (size_t i = 0; i < out_count; ++i) ASSERT_NEAR(out_right[i], -0.5f * out_left[i], 1e-6f);
}

TEST(WsolaStretch, RateNearOneCopies) {
  const auto input = signals::groove(120, 0, 2, 44100);
  EXPECT_EQ(stretch(input, 1.00009, 44100), input);
}

TEST(WsolaStretch, InputShorterThanAFrameStillFills) {
  const auto input = signals::tone(440, 0.01, 44100);  // 441 samples, a frame is 2048
  const auto output = stretch(input, 0.5, 44100);
  ASSERT_EQ(output.size(), 882u);
  for (float v : output) ASSERT_TRUE(std::isfinite(v));
}

TEST(WsolaStretch, RefusesRatesThatAreNotFiniteAndPositive) {
  const auto input = signals::tone(440, 0.1, 44100);
  const float* in[] = {input.data()};
  signals::Samples output(input.size());
  float* out[] = {output.data()};
  const double inf = std::numeric_limits<double>::infinity();
  for (const double rate : {0.0, -1.0, std::nan(""), inf, -inf}) {
    EXPECT_EQ(dsp_wsola_output_frame_count(input.size(), rate), 0u) << rate;
    EXPECT_EQ(dsp_wsola_stretch(in, 1, input.size(), rate, 44100, out), DSP_WSOLA_BAD_RATE) << rate;
  }
}

}  // namespace
