/*
 * Checks the WSOLA stretch in two ways: by properties of its output, such as length, pitch and
 * click timing, and by exact comparison with the reference that computes everything in one buffer.
 * Most signals are generated, stretched through the whole-buffer call and then measured. The
 * streaming form is driven by a helper that repeatedly asks where input is wanted, pushes it and
 * collects what is ready. Since those comparisons allow no tolerance, a change to the arithmetic
 * or its order in either implementation can fail them.
 */
#include "wsola.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "signals.h"
#include "stretch_api.h"
#include "wsola_reference.h"

namespace {

signals::Samples stretch(const signals::Samples& input, double rate, double rate_hz) {
  signals::Samples output(dsp::wsola_output_frame_count(input.size(), rate));
  const float* in[] = {input.data()};
  float* out[] = {output.data()};
  EXPECT_EQ(dsp::wsola_stretch(in, 1, input.size(), rate, rate_hz, out), DSP_OK);
  return output;
}

// Frequency from upward zero crossings (linearly interpolated) over the middle of the signal.
double measured_hz(const signals::Samples& s, double rate_hz) {
  // Leaves out a tenth at each end, where the stretch has incomplete overlap.
  const size_t from = s.size() / 10, to = s.size() - s.size() / 10;
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < to; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      // Places the crossing on the straight line between the two samples: -0.2 followed by 0.6
      // gives i + 0.25.
      const double at = static_cast<double>(i) + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  // n crossings enclose n - 1 periods, so the signal needs at least two of them for a usable
  // result.
  return (crossings - 1) * rate_hz / (last - first);
}

// Signed distance in hundredths of a semitone, 1200 to the octave: 441 Hz against 440 Hz is about
// 3.9.
double cents(double hz, double reference_hz) { return 1200 * std::log2(hz / reference_hz); }

// The quotient is cut, not rounded: 1000 / 1.5 gives 666. A rate within the copying range keeps
// the input length, so 1000 at 1.00005 stays 1000 rather than 999. The empty input must also pass
// through the stretch without an error.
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

// Forty milliseconds are 1764 samples at 44100 Hz and 1920 at 48000 Hz, both rounded up to 2048;
// at 22050 Hz 882 becomes 1024.
TEST(WsolaStretch, FrameIsThePowerOfTwoOverFortyMilliseconds) {
  for (const auto& [rate_hz, frame] : std::vector<std::pair<double, size_t>>{
           {44100, 2048}, {48000, 2048}, {88200, 4096}, {96000, 4096}, {22050, 1024}})
    EXPECT_EQ(dsp::wsola_frame_sample_count(rate_hz), frame) << rate_hz;
}

// Plain resampling at rate 2.0 would move a tone by 1200 cents, so a limit of 1 cent shows that
// only the duration changed.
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
      // Output time is input time divided by the rate: the click at 0.25 s lands at 0.2 s, frame
      // 8820, for rate 1.25.
      const auto expected = static_cast<ptrdiff_t>(t / rate * rate_hz);
      // 15 ms, a little over the search radius. The loop below looks a further 882 frames, 20 ms,
      // on the late side.
      const auto reach = static_cast<ptrdiff_t>(0.015 * rate_hz);
      float peak = 0;
      for (ptrdiff_t i = std::max<ptrdiff_t>(0, expected - reach);
           i < std::min<ptrdiff_t>(output.size(), expected + reach + 882); ++i)
        peak = std::max(peak, std::fabs(output[i]));
      EXPECT_GT(peak, 0.25f) << "click at " << t << " s, rate " << rate;
    }
    // And nothing loud sits between the clicks.
    for (double t = 0.25; t < seconds - 0.5; t += 60 / bpm) {
      // Clicks are 0.5 s apart at 120 bpm, so t + 0.25 is the midpoint between two of them.
      const auto gap = static_cast<ptrdiff_t>((t + 0.25) / rate * rate_hz);
      EXPECT_LT(std::fabs(output[gap]), 0.05f) << "between clicks at " << t << " s";
    }
  }
}

TEST(WsolaStretch, ChannelsMoveTogether) {
  const auto left = signals::groove(100, 0.1, 4, 44100);
  signals::Samples right(left.size());
  // Inverted and scaled, so the relation survives only if both channels are read at the same
  // positions and weighted alike. A factor of -1 would instead let them cancel in a mono mix.
  for (size_t i = 0; i < left.size(); ++i) right[i] = -0.5f * left[i];
  const size_t out_count = dsp::wsola_output_frame_count(left.size(), 1.25);
  signals::Samples out_left(out_count), out_right(out_count);
  const float* in[] = {left.data(), right.data()};
  float* out[] = {out_left.data(), out_right.data()};
  ASSERT_EQ(dsp::wsola_stretch(in, 2, left.size(), 1.25, 44100, out), DSP_OK);
  for (size_t i = 0; i < out_count; ++i) ASSERT_NEAR(out_right[i], -0.5f * out_left[i], 1e-6f);
}

// 1.00009 is inside the 0.0001 band around 1 in which the input is returned unchanged, hence the
// exact comparison.
TEST(WsolaStretch, RateNearOneCopies) {
  const auto input = signals::groove(120, 0, 2, 44100);
  EXPECT_EQ(stretch(input, 1.00009, 44100), input);
}

TEST(WsolaStretch, InputShorterThanAFrameStillFills) {
  const auto input = signals::tone(440, 0.01, 44100);  // 441 samples, a frame is 2048
  const auto output = stretch(input, 0.5, 44100);
  ASSERT_EQ(output.size(), 882u);
  // Would catch a division by a zero window sum, which yields NaN or infinity.
  for (float v : output) ASSERT_TRUE(std::isfinite(v));
}

using Channels = std::vector<signals::Samples>;

// Two different channels, so that the mono mix the search runs on is not either of them.
Channels stereo_material(size_t length, double rate_hz) {
  // Asks for a tenth of a second more than needed, so that the resize calls trim the material
  // instead of padding it with zeros.
  const double seconds = static_cast<double>(length) / rate_hz + 0.1;
  auto left = signals::groove(131, 0.05, seconds, rate_hz);
  auto right = signals::chords({{57, 60, 64}, {53, 57, 60}}, seconds / 2, rate_hz);
  signals::add_click(right, rate_hz, seconds / 3);
  left.resize(length);
  right.resize(length);
  return {left, right};
}

// The stretch given its input in pushes of at most `push_frames` frames, through a stream whose
// window is sized for `piece_frames`.
Channels stretch_in_pieces(const Channels& input, double rate, double rate_hz, size_t piece_frames,
                           size_t push_frames) {
  dsp::WsolaStream stream;
  EXPECT_EQ(stream.open(input.size(), input[0].size(), rate, rate_hz, piece_frames), DSP_OK);
  Channels output(input.size(), signals::Samples(stream.output_frame_count()));
  size_t written = 0, asked_from = 0;
  while (written < stream.output_frame_count()) {
    // The stream decides which input frame comes next and how much it can take; a push may offer
    // less than that room, never more.
    const size_t start = stream.input_start(), count = std::min(push_frames, stream.input_room());
    // The start may jump ahead, since fast rates skip input, but must not go back: a caller
    // reading a source in order could not serve that.
    EXPECT_GE(start, asked_from) << "input is asked for in order";
    asked_from = start;
    for (size_t c = 0; c < input.size(); ++c)
      std::copy_n(input[c].data() + start, count, stream.input(c));
    // Ready frames are copied out before the next push. A push of zero frames is still valid while
    // the stream has output left to deliver.
    const size_t ready = stream.push(count);
    // Nothing went in and nothing came out, so the state would repeat forever; the test records a
    // failure and leaves the loop.
    if (count == 0 && ready == 0) {
      ADD_FAILURE() << "no progress at output frame " << written;
      break;
    }
    for (size_t c = 0; c < input.size(); ++c)
      std::copy_n(stream.output(c), ready, output[c].data() + written);
    written += ready;
  }
  // Once the output is complete, the stream must not ask for further input.
  EXPECT_EQ(stream.input_room(), 0u);
  return output;
}

// Varies the window size and push size separately, because neither may influence the result. The
// cases put piece boundaries below, at and off the frame size.
TEST(WsolaStretch, PiecesGiveTheWholeBufferStretchSampleForSample) {
  const struct {
    const char* name;
    size_t length;
    double rate_hz;
    size_t piece_frames, push_frames;
  } cases[] = {
      {"shorter than a frame", 441, 44100, dsp::WSOLA_PIECE_FRAMES, dsp::WSOLA_PIECE_FRAMES},
      {"exactly one frame", 2048, 44100, 2048, 2048},
      {"odd length, one sample a push", 20001, 44100, 1000, 1},
      {"pieces of exactly one frame", 3 * 44100 + 7, 44100, 2048, 2048},
      {"pieces of half a frame at 48 kHz", 2 * 48000 + 3, 48000, 1024, 1024},
      {"odd pieces at 96 kHz", 2 * 96000 + 1, 96000, 7777, 7777},
      {"short pushes into a long window at 22.05 kHz", 3 * 22050 + 5, 22050, 4096, 333},
      {"the page's pieces", 5 * 44100 + 1, 44100, dsp::WSOLA_PIECE_FRAMES, dsp::WSOLA_PIECE_FRAMES},
  };
  for (const auto& c : cases) {
    const Channels input = stereo_material(c.length, c.rate_hz);
    // At 3.7 and 8.0 the input hop exceeds a frame (8 * 1024 = 8192 against 2048), so stretches of
    // input go unused. 1.00005 takes the copying path.
    for (const double rate : {0.5, 0.9, 1.05, 1.25, 2.0, 3.7, 8.0, 1.00005}) {
      const Channels expected = reference::whole_buffer_stretch(input, rate, c.rate_hz);
      const Channels pieced =
          stretch_in_pieces(input, rate, c.rate_hz, c.piece_frames, c.push_frames);
      ASSERT_EQ(pieced.size(), expected.size());
      for (size_t ch = 0; ch < expected.size(); ++ch) {
        // Must stop the test on a difference, because the mismatch call below takes no end for the
        // expected channel and would read past it.
        ASSERT_EQ(pieced[ch].size(), expected[ch].size()) << c.name << " at " << rate;
        const auto differs =
            std::mismatch(pieced[ch].begin(), pieced[ch].end(), expected[ch].begin());
        EXPECT_TRUE(differs.first == pieced[ch].end())
            << c.name << " at rate " << rate << ", channel " << ch << ": first difference at "
            << (differs.first - pieced[ch].begin());
      }
    }
  }
}

TEST(WsolaStretch, WholeBufferCallGivesTheDefinedStretch) {
  const Channels input = stereo_material(4 * 44100 + 3, 44100);
  const float* in[] = {input[0].data(), input[1].data()};
  for (const double rate : {0.5, 1.05, 2.0}) {
    Channels output(2, signals::Samples(dsp::wsola_output_frame_count(input[0].size(), rate)));
    float* out[] = {output[0].data(), output[1].data()};
    ASSERT_EQ(dsp::wsola_stretch(in, 2, input[0].size(), rate, 44100, out), DSP_OK);
    // Exact float equality over both channels, not closeness.
    EXPECT_TRUE(output == reference::whole_buffer_stretch(input, rate, 44100)) << rate;
  }
}

// Zero, negative, NaN and infinite rates have no meaningful output length, so the count is 0 and
// the stretch reports a bad argument. The buffers are real ones, sized from the input, which
// leaves the rate as the only thing wrong.
TEST(WsolaStretch, RefusesRatesThatAreNotFiniteAndPositive) {
  const auto input = signals::tone(440, 0.1, 44100);
  const float* in[] = {input.data()};
  signals::Samples output(input.size());
  float* out[] = {output.data()};
  const double inf = std::numeric_limits<double>::infinity();
  for (const double rate : {0.0, -1.0, std::nan(""), inf, -inf}) {
    EXPECT_EQ(dsp_wsola_output_frame_count(input.size(), rate), 0u) << rate;
    EXPECT_EQ(dsp_wsola_stretch(in, 1, input.size(), rate, 44100, out), DSP_BAD_ARGUMENT) << rate;
  }
}

}  // namespace
