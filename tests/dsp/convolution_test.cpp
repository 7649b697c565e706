#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "convolution_api.h"

namespace {

// Planar stereo noise, decaying with `decay_frames` when given (an impulse), the channels apart.
std::vector<float> noise(size_t frame_count, unsigned seed, double decay_frames = 0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> out(2 * frame_count);
  for (size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i % frame_count);
    out[i] =
        uniform(random) * static_cast<float>(decay_frames > 0 ? std::exp(-at / decay_frames) : 1);
  }
  return out;
}

// Each channel of `input` with the same channel of `impulse`, summed in double.
std::vector<double> direct(const std::vector<float>& input, const std::vector<float>& impulse,
                           double scale) {
  const size_t frames = input.size() / 2, taps = impulse.size() / 2, out_frames = frames + taps - 1;
  std::vector<double> out(2 * out_frames, 0.0);
  for (size_t c = 0; c < 2; ++c) {
    for (size_t i = 0; i < frames; ++i) {
      const double x = input[c * frames + i];
      for (size_t k = 0; k < taps; ++k)
        out[c * out_frames + i + k] += x * impulse[c * taps + k] * scale;
    }
  }
  return out;
}

struct Case {
  std::string name;
  size_t frame_count;
  size_t impulse_frame_count;
};

// Lengths that reach every road: one block, several blocks, blocks shorter than the impulse (its
// tail carried over several of them), an input shorter than the impulse, a one-tap impulse and an
// empty input.
TEST(ConvolvePair, EqualsTheDirectConvolutionPerChannel) {
  const Case cases[] = {
      {"one block", 3000, 700},
      {"several blocks", 60000, 3000},
      {"blocks shorter than the impulse", 150, 4000},
      {"input shorter than the impulse", 900, 5000},
      {"one tap", 5000, 1},
      {"no input", 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> input = noise(c.frame_count, 11);
    const std::vector<float> impulse =
        noise(c.impulse_frame_count, 29, c.impulse_frame_count / 4.0);
    const double scale = 0.37;
    const size_t out_frames = c.frame_count + c.impulse_frame_count - 1;
    std::vector<float> output(2 * out_frames, NAN);
    ASSERT_EQ(dsp_convolve_pair(input.data(), c.frame_count, impulse.data(), c.impulse_frame_count,
                                scale, output.data()),
              DSP_OK);
    const std::vector<double> expected = direct(input, impulse, scale);
    double peak = 0, diff = 0;
    for (size_t i = 0; i < output.size(); ++i) {
      peak = std::max(peak, std::abs(expected[i]));
      diff = std::max(diff, std::abs(output[i] - expected[i]));
    }
    // float rounding of each output sample, nothing more
    EXPECT_LE(diff, 2 * std::ldexp(peak, -24) + 1e-30) << "peak " << peak;
    if (c.frame_count > 0) {
      EXPECT_GT(peak, 0.1);
    }
  }
}

// Left reaches only the left output, right only the right, each through its own impulse channel.
TEST(ConvolvePair, KeepsTheChannelsApart) {
  const size_t frames = 4, taps = 3;
  const std::vector<float> input = {1, 0, 0, 0, 0, 0, 2, 0};
  const std::vector<float> impulse = {0.5f, 0.25f, 0, 0, 1, -1};
  std::vector<float> output(2 * (frames + taps - 1));
  ASSERT_EQ(dsp_convolve_pair(input.data(), frames, impulse.data(), taps, 2.0, output.data()),
            DSP_OK);
  const std::vector<float> expected = {1, 0.5f, 0, 0, 0, 0, 0, 0, 0, 4, -4, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(output[i], expected[i], 1e-6) << i;
}

TEST(ConvolvePair, RefusesAnEmptyImpulse) {
  const std::vector<float> input(8, 1.0f);
  std::vector<float> output(8);
  EXPECT_EQ(dsp_convolve_pair(input.data(), 4, nullptr, 0, 1.0, output.data()), DSP_BAD_ARGUMENT);
}

}  // namespace
