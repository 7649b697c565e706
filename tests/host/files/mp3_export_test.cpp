// MP3 exports encoded by the host: the file decodes to exactly the samples sent, in place, only
// once kept; its answer is what a player plays of it; pieces out of order, a cancel and bad
// settings leave the target alone.
#include "files/mp3_export.h"

#include <loudness_api.h>

#include <cmath>
#include <cstring>

#include "files/audio_decoder.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;
using host_test::failure_of;

using Mp3Export = FileTree;

constexpr int RATE = 44100;

// Planar stereo: silence, then from `onset` a 440 Hz tone on the left and 660 Hz on the right.
struct Mix {
  std::vector<float> left, right;
};

Mix tone(std::size_t frames, std::size_t onset, float level) {
  Mix mix{std::vector<float>(frames), std::vector<float>(frames)};
  for (std::size_t i = onset; i < frames; ++i) {
    const double t = static_cast<double>(i - onset) / RATE;
    mix.left[i] = level * static_cast<float>(std::sin(2 * M_PI * 440 * t));
    mix.right[i] = level * static_cast<float>(std::sin(2 * M_PI * 660 * t));
  }
  return mix;
}

host::Request piece(const std::string& path, const Mix& mix, std::size_t from, std::size_t to,
                    bool last = false) {
  host::Bytes body((to - from) * 2 * sizeof(float));
  std::memcpy(body.data(), mix.left.data() + from, (to - from) * sizeof(float));
  std::memcpy(body.data() + (to - from) * sizeof(float), mix.right.data() + from,
              (to - from) * sizeof(float));
  host::Request request{"encode_mp3", std::move(body), {}};
  request.headers["path"] = path;
  request.headers["frame"] = std::to_string(from);
  if (from == 0) {
    request.headers["rate"] = std::to_string(RATE);
    request.headers["kbps"] = "192";
    request.headers["frames"] = std::to_string(mix.left.size());
  }
  if (last) request.headers["last"] = "1";
  return request;
}

host::Request flagged(const std::string& path, const char* flag) {
  host::Request request{"encode_mp3", host::Bytes{}, {}};
  request.headers["path"] = path;
  request.headers[flag] = "1";
  return request;
}

// The whole mix in pieces of `step` frames; answers the last piece's answer.
host::Json encoded(const std::string& path, const Mix& mix, std::size_t step) {
  host::Json answer;
  for (std::size_t from = 0; from < mix.left.size(); from += step) {
    const std::size_t to = std::min(mix.left.size(), from + step);
    answer = encode_mp3(piece(path, mix, from, to, to == mix.left.size()));
  }
  return answer;
}

// The file as a player that honours its information frame decodes it, planar.
Mix decoded(const std::string& path) {
  AudioDecoder decoder({path, nullptr, "mix.mp3"}, RATE);
  Mix mix;
  decoder.decode(
      [&](const float* const* planes, size_t frames) {
        mix.left.insert(mix.left.end(), planes[0], planes[0] + frames);
        mix.right.insert(mix.right.end(), planes[1], planes[1] + frames);
      },
      [](size_t, std::uint64_t) {});
  return mix;
}

std::size_t first_sound(const std::vector<float>& channel) {
  for (std::size_t i = 0; i < channel.size(); ++i)
    if (std::abs(channel[i]) > 0.01f) return i;
  return channel.size();
}

TEST_F(Mp3Export, DecodesToExactlyTheSamplesSentOnTimeAndAnswersWhatItPlays) {
  // a length that is no whole number of MP3 frames, sent in pieces that are none either
  const Mix mix = tone(3 * RATE + 777, 20000, 0.5f);
  const std::string path = at("mix.mp3");
  const host::Json answer = encoded(path, mix, 50001);
  EXPECT_FALSE(fs::exists(path)) << "not in place before it is kept";
  EXPECT_EQ(encode_mp3(flagged(path, "keep")), nullptr);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(temporaries_in(root_), 0);
  EXPECT_EQ(answer.at("bytes"), fs::file_size(path));

  const Mix played = decoded(path);
  ASSERT_EQ(played.left.size(), mix.left.size());
  EXPECT_EQ(first_sound(played.left), first_sound(mix.left));
  // the tone's samples in their places: shifted by one frame either way they match worse
  const auto error_at = [&](long lag) {
    double sum = 0;
    for (std::size_t i = 30000; i + 1 < mix.left.size(); ++i)
      sum += std::pow(played.left[i + lag] - mix.left[i], 2);
    return sum;
  };
  EXPECT_LT(error_at(0), error_at(1) / 4);
  EXPECT_LT(error_at(0), error_at(-1) / 4);
  std::vector<float> planar(played.left);
  planar.insert(planar.end(), played.right.begin(), played.right.end());
  double lufs = 0;
  ASSERT_EQ(dsp_measure_lufs(planar.data(), 2, played.left.size(), RATE, &lufs), DSP_OK);
  double peak = 0;
  ASSERT_EQ(dsp_true_peak(planar.data(), 2, played.left.size(), &peak), DSP_OK);
  const double peak_db = 20 * std::log10(peak + 1e-12);
  EXPECT_NEAR(answer.at("lufs").get<double>(), lufs, 0.01);
  EXPECT_NEAR(answer.at("truePeakDb").get<double>(), peak_db, 0.01);
  EXPECT_NEAR(peak_db, 20 * std::log10(0.5), 0.3);
}

TEST_F(Mp3Export, ASilentMixAnswersNoLoudness) {
  const std::string path = at("quiet.mp3");
  const host::Json answer = encoded(path, tone(RATE, RATE, 0), RATE);
  EXPECT_TRUE(answer.at("lufs").is_null());
  EXPECT_LT(answer.at("truePeakDb").get<double>(), -200);
}

TEST_F(Mp3Export, PiecesOutOfOrderACancelAndBadSettingsLeaveTheTargetAsItWas) {
  const std::string path = at("mix.mp3");
  write("mix.mp3", "old");
  const Mix mix = tone(RATE, 100, 0.3f);

  encode_mp3(piece(path, mix, 0, 1000));
  EXPECT_EQ(failure_of([&] { encode_mp3(piece(path, mix, 2000, 3000)); }),
            "Could not save " + path + ": its pieces came out of order");
  EXPECT_EQ(failure_of([&] { encode_mp3(flagged(path, "keep")); }),
            "Could not save " + path + ": the MP3 is not finished");

  encode_mp3(piece(path, mix, 0, 1000));
  EXPECT_EQ(encode_mp3(flagged(path, "cancel")), nullptr);
  EXPECT_EQ(failure_of([&] { encode_mp3(piece(path, mix, 1000, RATE, true)); }),
            "Could not save " + path + ": its pieces came out of order");

  encode_mp3(piece(path, mix, 0, 1000));
  EXPECT_EQ(failure_of([&] { encode_mp3(piece(path, mix, 1000, 2000, true)); }),
            "Could not save " + path + ": the MP3's pieces hold fewer frames than the mix");

  host::Request odd = piece(path, mix, 0, 1000);
  odd.headers["kbps"] = "100";
  EXPECT_EQ(failure_of([&] { encode_mp3(odd); }),
            "Could not save " + path +
                ": MP3 encoding failed: the encoder does not take 100 kbps at 44100 Hz");
  host::Request no_rate = piece(path, mix, 0, 1000);
  no_rate.headers.erase("rate");
  EXPECT_EQ(failure_of([&] { encode_mp3(no_rate); }),
            "Could not save " + path + ": no rate given for the MP3");

  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(temporaries_in(root_), 0);
}

}  // namespace
}  // namespace files
