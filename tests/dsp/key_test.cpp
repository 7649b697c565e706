#include "key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysis_api.h"
#include "signals.h"

namespace {

// I–IV–V–I in major, i–iv–V–i (raised leading note) in minor, from the tonic at `root`, over
// the tonic an octave below.
std::vector<std::vector<int>> cadence(int root, bool minor) {
  const int third = minor ? 3 : 4;
  const int sub_third = minor ? 8 : 9;
  const int bass = root - 12;
  return {{bass, root, root + third, root + 7},
          {bass, root + 5, root + sub_third, root + 12},
          {bass, root + 7, root + 11, root + 14},
          {bass, root, root + third, root + 7, root + 12}};
}

// I–IV–V–I (i–iv–V–i) as plain triads from `root`, each chord's notes in two octaves.
std::vector<std::vector<int>> triads(int root, bool minor) {
  const int third = minor ? 3 : 4;
  const std::vector<std::vector<int>> shapes = {
      {0, third, 7}, {5, 5 + third, 12}, {7, 11, 14}, {0, third, 7}};
  std::vector<std::vector<int>> progression;
  for (const auto& shape : shapes) {
    std::vector<int> notes;
    for (int octave : {0, 12})
      for (int step : shape) notes.push_back(root + step + octave);
    progression.push_back(notes);
  }
  return progression;
}

struct KeyCase {
  int pitch_class;
  bool minor;
  double rate_hz;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.pitch_class << (c.minor ? " minor at " : " major at ") << c.rate_hz << " Hz";
}

class KeyDetection : public testing::TestWithParam<KeyCase> {};

// The triads have no bass note under them: a chroma that let a pitch class weigh by its number
// of FFT bins read F major as C major and F# major as C# major, the key a fifth up.
TEST_P(KeyDetection, NamesTheKeyOfACadenceAndOfATriadProgression) {
  const KeyCase& c = GetParam();
  for (const auto& progression :
       {cadence(48 + c.pitch_class, c.minor), triads(48 + c.pitch_class, c.minor)}) {
    const auto audio = signals::chords(progression, 1.5, c.rate_hz);
    const auto key = dsp::detect_key(audio.data(), audio.size(), c.rate_hz);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->pitch_class, c.pitch_class)
        << progression.size() << " chords of " << progression[0].size() << " notes";
    EXPECT_EQ(key->minor, c.minor);
  }
}

std::vector<KeyCase> all_keys() {
  std::vector<KeyCase> cases;
  for (int pc = 0; pc < 12; ++pc)
    for (bool minor : {false, true}) cases.push_back({pc, minor, 44100});
  cases.push_back({9, true, 48000});   // decimated by 4 to 12000 Hz
  cases.push_back({2, false, 22050});  // decimated by 2
  cases.push_back({7, false, 8000});   // not decimated; every band lies below 4 kHz
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllKeys, KeyDetection, testing::ValuesIn(all_keys()),
                         [](const auto& info) {
                           return std::to_string(info.param.pitch_class) +
                                  (info.param.minor ? "_minor_" : "_major_") +
                                  std::to_string(static_cast<int>(info.param.rate_hz));
                         });

TEST(KeyDetection, TranspositionMovesTheKey) {
  for (int semitones = 1; semitones < 12; semitones += 2) {
    const auto audio = signals::chords(cadence(57 + semitones, true), 1.5, 44100);
    const auto key = dsp::detect_key(audio.data(), audio.size(), 44100);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->pitch_class, (9 + semitones) % 12) << semitones;
    EXPECT_TRUE(key->minor);
  }
}

// The Camelot number: a key and its relative major or minor share it.
int camelot_number(int pitch_class, bool minor) {
  constexpr int major_numbers[] = {8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1};
  constexpr int minor_numbers[] = {5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10};
  return minor ? minor_numbers[pitch_class] : major_numbers[pitch_class];
}

// i–iv–i–v in natural minor over the tonic an octave below, twice, with drums and white noise
// under it: the broadband sound must not pull the key towards the pitch classes with more bins.
TEST(KeyDetection, AProgressionOverDrumsAndNoiseMovesWithItsTransposition) {
  const double rate_hz = 44100;
  for (int semitones = 0; semitones < 12; ++semitones) {
    const int r = 57 + semitones;
    std::vector<std::vector<int>> progression = {{r, r + 3, r + 7, r - 12},
                                                 {r + 5, r + 8, r + 12, r - 12},
                                                 {r, r + 3, r + 7, r - 12},
                                                 {r + 7, r + 10, r + 14, r - 12}};
    progression.insert(progression.end(), progression.begin(), progression.end());
    auto audio = signals::chords(progression, 1.5, rate_hz);
    const double seconds = static_cast<double>(audio.size()) / rate_hz;
    const auto drums = signals::drums(124, 0.05, seconds, rate_hz);
    const auto noise = signals::white_noise(seconds, rate_hz, 7 + semitones, 0.1f);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] += 0.7f * drums[i] + noise[i];
    const auto key = dsp::detect_key(audio.data(), audio.size(), rate_hz);
    ASSERT_TRUE(key) << semitones;
    EXPECT_EQ(camelot_number(key->pitch_class, key->minor),
              camelot_number((9 + semitones) % 12, true))
        << "A minor moved by " << semitones << " read as " << key->pitch_class
        << (key->minor ? " minor" : " major");
  }
}

// The FFT bins are spaced evenly in frequency, the semitones in pitch, so the higher pitch classes
// of each octave own more bins. Every class gathers the same semitone bands, each band weighed
// against the bands around it: a sum over the bins would let noise favour the classes with more
// bins, a mean over them would let a tone count less there, and either would name one key for
// noise of every seed.
struct NoiseCase {
  const char* name;
  signals::Samples (*make)(double, double, unsigned, float);
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name << " noise"; }

class NoiseKeys : public testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseKeys, SpreadOverTheKeys) {
  std::map<int, int> seeds_per_key;
  const unsigned seed_count = 16;
  for (unsigned seed = 1; seed <= seed_count; ++seed) {
    const auto noise = GetParam().make(12, 44100, seed, 0.3f);
    const auto key = dsp::detect_key(noise.data(), noise.size(), 44100);
    ASSERT_TRUE(key) << seed;
    ++seeds_per_key[key->pitch_class * 2 + (key->minor ? 1 : 0)];
  }
  const int most =
      std::max_element(seeds_per_key.begin(), seeds_per_key.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; })
          ->second;
  EXPECT_GE(seeds_per_key.size(), 8u);
  EXPECT_LE(most, 4) << "of " << seed_count << " seeds on one key";
}

INSTANTIATE_TEST_SUITE_P(Colours, NoiseKeys,
                         testing::Values(NoiseCase{"white", signals::white_noise},
                                         NoiseCase{"pink", signals::pink_noise},
                                         NoiseCase{"brown", signals::brown_noise}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDetection, SilenceHasNoKey) {
  const signals::Samples silence(10 * 44100, 0.0f);
  EXPECT_FALSE(dsp::detect_key(silence.data(), silence.size(), 44100));
}

TEST(KeyDetection, NeedsOneWholeFrame) {
  // 8192 decimated samples at 11025 Hz are 4 × 8192 samples at 44100 Hz.
  auto audio = signals::chords({{60, 64, 67}}, 1.0, 44100);
  audio.resize(4 * 8192 - 1);
  EXPECT_FALSE(dsp::detect_key(audio.data(), audio.size(), 44100));
  audio = signals::chords({{60, 64, 67}}, 1.0, 44100);
  audio.resize(4 * 8192);
  const auto key = dsp::detect_key(audio.data(), audio.size(), 44100);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->pitch_class, 0);
}

TEST(KeyDetection, CInterfaceReportsPitchClassAndMode) {
  const auto audio = signals::chords(cadence(55, true), 1.5, 44100);
  const float* channels[] = {audio.data(), audio.data()};
  int pitch_class = -1, minor = -1;
  ASSERT_EQ(dsp_detect_key(channels, 2, audio.size(), 44100, &pitch_class, &minor), DSP_OK);
  EXPECT_EQ(pitch_class, 7);
  EXPECT_EQ(minor, 1);
  const signals::Samples silence(audio.size(), 0.0f);
  const float* quiet[] = {silence.data()};
  EXPECT_EQ(dsp_detect_key(quiet, 1, silence.size(), 44100, &pitch_class, &minor), DSP_NO_RESULT);
}

}  // namespace
