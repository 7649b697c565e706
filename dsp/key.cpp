#include "key.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis_api.h"
#include "fft.h"
#include "mono.h"

namespace dsp {

namespace {

constexpr double DECIMATED_RATE_HZ = 11025.0;
constexpr size_t FRAME_SAMPLE_COUNT = 8192;
constexpr size_t HOP_SAMPLE_COUNT = 4096;
constexpr double SPAN_SECONDS = 120.0;

using Profile = std::array<double, 12>;
constexpr Profile MAJOR_PROFILE = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                   2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr Profile MINOR_PROFILE = {6.33, 2.68, 3.52, 5.38, 2.6,  3.53,
                                   2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

std::vector<double> decimate(const float* __restrict mono, size_t sample_count, size_t factor) {
  std::vector<double> result(sample_count / factor);
  for (size_t i = 0; i < result.size(); ++i) {
    double sum = 0;
    for (size_t k = 0; k < factor; ++k) sum += mono[i * factor + k];
    result[i] = sum / static_cast<double>(factor);
  }
  return result;
}

// The semitone bands that make up the chroma: five whole octaves from A#1 (58 Hz, the first band
// wholly above 55 Hz) to A6 (1760 Hz), so that every pitch class has the same number of bands.
constexpr int FIRST_COUNTED_NOTE = 34;
constexpr int COUNTED_NOTE_COUNT = 60;
// Each band is weighed against the bands within half an octave on either side.
constexpr int CONTEXT_SEMITONES = 6;
constexpr int FIRST_NOTE = FIRST_COUNTED_NOTE - CONTEXT_SEMITONES;
constexpr int LAST_NOTE = FIRST_COUNTED_NOTE + COUNTED_NOTE_COUNT - 1 + CONTEXT_SEMITONES;
constexpr int NOTE_COUNT = LAST_NOTE - FIRST_NOTE + 1;

int nearest_note(size_t bin, double rate_hz) {
  const double hz = static_cast<double>(bin) * rate_hz / static_cast<double>(FRAME_SAMPLE_COUNT);
  return static_cast<int>(std::floor(69.0 + 12.0 * std::log2(hz / 440.0) + 0.5));
}

// The FFT bins are spaced evenly in frequency and the semitone bands in pitch, so a band holds
// more bins the higher it lies: a sum over its bins lets broadband sound favour the high bands,
// a mean over them lets a tone count less there. Each band's mean is therefore taken relative to
// the mean of the bands around it: a tone counts about the same in any band, and any spectrum that
// falls as a power of the frequency (white, pink, brown noise) gives every band the same value.
Profile chroma_of(const std::vector<double>& signal, size_t start, size_t span, double rate_hz) {
  const size_t frame_sample_count = FRAME_SAMPLE_COUNT;
  const Fft fft(frame_sample_count);
  std::vector<double> window(frame_sample_count);
  for (size_t i = 0; i < frame_sample_count; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(frame_sample_count));
  size_t lowest_bin = 1;
  while (lowest_bin < frame_sample_count / 2 && nearest_note(lowest_bin, rate_hz) < FIRST_NOTE)
    ++lowest_bin;
  size_t end_bin = lowest_bin;
  while (end_bin < frame_sample_count / 2 && nearest_note(end_bin, rate_hz) <= LAST_NOTE) ++end_bin;

  std::vector<double> bin_sums(end_bin, 0.0);
  std::vector<double> re(frame_sample_count), im(frame_sample_count);
  for (size_t frame = start; frame + frame_sample_count <= start + span;
       frame += HOP_SAMPLE_COUNT) {
    for (size_t i = 0; i < frame_sample_count; ++i) {
      re[i] = signal[frame + i] * window[i];
      im[i] = 0;
    }
    fft.transform(re.data(), im.data());
    for (size_t k = lowest_bin; k < end_bin; ++k)
      bin_sums[k] += std::sqrt(std::sqrt(re[k] * re[k] + im[k] * im[k]));
  }

  std::array<double, NOTE_COUNT> band_sums{};
  std::array<size_t, NOTE_COUNT> band_bins{};
  for (size_t k = lowest_bin; k < end_bin; ++k) {
    const int band = nearest_note(k, rate_hz) - FIRST_NOTE;
    band_sums[band] += bin_sums[k];
    ++band_bins[band];
  }
  std::array<double, NOTE_COUNT> band_means{};
  for (int band = 0; band < NOTE_COUNT; ++band)
    if (band_bins[band] > 0)
      band_means[band] = band_sums[band] / static_cast<double>(band_bins[band]);

  Profile chroma{};
  for (int note = FIRST_COUNTED_NOTE; note < FIRST_COUNTED_NOTE + COUNTED_NOTE_COUNT; ++note) {
    const int band = note - FIRST_NOTE;
    double context = 0;
    int context_count = 0;
    // A band without bins (the top bands of a low sample rate) is left out of its neighbours'.
    for (int near = band - CONTEXT_SEMITONES; near <= band + CONTEXT_SEMITONES; ++near) {
      if (band_bins[near] == 0) continue;
      context += band_means[near];
      ++context_count;
    }
    if (context > 0) chroma[note % 12] += band_means[band] * context_count / context;
  }
  return chroma;
}

double correlation(const Profile& chroma, const Profile& profile, int tonic) {
  double chroma_mean = 0, profile_mean = 0;
  for (int i = 0; i < 12; ++i) {
    chroma_mean += chroma[i];
    profile_mean += profile[i];
  }
  chroma_mean /= 12;
  profile_mean /= 12;
  double product = 0, chroma_square = 0, profile_square = 0;
  for (int i = 0; i < 12; ++i) {
    const double x = chroma[i] - chroma_mean;
    const double y = profile[((i - tonic) % 12 + 12) % 12] - profile_mean;
    product += x * y;
    chroma_square += x * x;
    profile_square += y * y;
  }
  const double denominator = std::sqrt(chroma_square * profile_square);
  return product / (denominator == 0 ? 1.0 : denominator);
}

bool is_flat(const Profile& chroma) {
  return std::all_of(chroma.begin(), chroma.end(), [&](double v) { return v == chroma[0]; });
}

}  // namespace

std::optional<MusicalKey> detect_key(const float* mono, size_t sample_count,
                                     double sample_rate_hz) {
  if (!(sample_rate_hz > 0) || !std::isfinite(sample_rate_hz)) return std::nullopt;
  const auto factor =
      std::max<size_t>(1, static_cast<size_t>(std::floor(sample_rate_hz / DECIMATED_RATE_HZ)));
  const double rate_hz = sample_rate_hz / static_cast<double>(factor);
  const std::vector<double> signal = decimate(mono, sample_count, factor);
  const size_t span =
      std::min(signal.size(), static_cast<size_t>(std::floor(SPAN_SECONDS * rate_hz + 0.5)));
  if (span < FRAME_SAMPLE_COUNT) return std::nullopt;
  const Profile chroma = chroma_of(signal, (signal.size() - span) / 2, span, rate_hz);
  if (is_flat(chroma)) return std::nullopt;

  MusicalKey best;
  double best_score = 0;
  bool first = true;
  for (int tonic = 0; tonic < 12; ++tonic) {
    for (const bool minor : {false, true}) {
      const double score = correlation(chroma, minor ? MINOR_PROFILE : MAJOR_PROFILE, tonic);
      if (first || score > best_score) {
        best = MusicalKey{tonic, minor};
        best_score = score;
        first = false;
      }
    }
  }
  return best;
}

}  // namespace dsp

int dsp_detect_key(const float* const* channels, size_t channel_count, size_t frame_count,
                   double sample_rate_hz, int* pitch_class, int* minor) {
  const std::vector<float> mono = dsp::mix_mono(channels, channel_count, frame_count);
  const auto key = dsp::detect_key(mono.data(), mono.size(), sample_rate_hz);
  if (!key) return 0;
  *pitch_class = key->pitch_class;
  *minor = key->minor ? 1 : 0;
  return 1;
}
