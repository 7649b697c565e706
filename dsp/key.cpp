#include "key.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "fft.h"

namespace dsp {

namespace {

constexpr double DECIMATED_RATE_HZ = 11025.0;
constexpr size_t FRAME_SAMPLE_COUNT = 8192;
constexpr size_t HOP_SAMPLE_COUNT = 4096;
constexpr double SPAN_SECONDS = 120.0;
constexpr double LOWEST_HZ = 55.0;
constexpr double HIGHEST_HZ = 2000.0;

using Profile = std::array<double, 12>;
constexpr Profile MAJOR_PROFILE = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                   2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr Profile MINOR_PROFILE = {6.33, 2.68, 3.52, 5.38, 2.6,  3.53,
                                   2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// `signal`: the decimated span that the frames cover.
Profile chroma_of(const std::vector<double>& signal, double rate_hz) {
  const size_t span = signal.size();
  const size_t frame_sample_count = FRAME_SAMPLE_COUNT;
  const Fft fft(frame_sample_count);
  std::vector<double> window(frame_sample_count);
  for (size_t i = 0; i < frame_sample_count; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(frame_sample_count));
  const auto lowest_bin = static_cast<size_t>(std::ceil(LOWEST_HZ * frame_sample_count / rate_hz));
  const size_t highest_bin =
      std::min(frame_sample_count / 2 - 1,
               static_cast<size_t>(std::floor(HIGHEST_HZ * frame_sample_count / rate_hz)));
  std::vector<int> pitch_class(highest_bin + 1, 0);
  std::array<size_t, 12> bins_per_class{};
  for (size_t k = lowest_bin; k <= highest_bin; ++k) {
    const double note =
        69.0 + 12.0 * std::log2(static_cast<double>(k) * rate_hz / frame_sample_count / 440.0);
    pitch_class[k] = ((static_cast<int>(std::floor(note + 0.5)) % 12) + 12) % 12;
    ++bins_per_class[pitch_class[k]];
  }

  Profile chroma{};
  std::vector<double> re(frame_sample_count), im(frame_sample_count);
  for (size_t frame = 0; frame + frame_sample_count <= span; frame += HOP_SAMPLE_COUNT) {
    for (size_t i = 0; i < frame_sample_count; ++i) {
      re[i] = signal[frame + i] * window[i];
      im[i] = 0;
    }
    fft.transform(re.data(), im.data());
    for (size_t k = lowest_bin; k <= highest_bin; ++k)
      chroma[pitch_class[k]] += std::sqrt(std::sqrt(re[k] * re[k] + im[k] * im[k]));
  }
  // The bins are spaced evenly in frequency, the pitch classes in pitch: the higher classes
  // get more bins. Taking each class's mean keeps a flat spectrum flat.
  for (size_t pc = 0; pc < 12; ++pc)
    if (bins_per_class[pc] > 0) chroma[pc] /= static_cast<double>(bins_per_class[pc]);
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

size_t decimation_factor(double sample_rate_hz) {
  return std::max<size_t>(1, static_cast<size_t>(std::floor(sample_rate_hz / DECIMATED_RATE_HZ)));
}

}  // namespace

KeyBuilder::KeyBuilder(size_t sample_count, double sample_rate_hz)
    : usable_(sample_rate_hz > 0 && std::isfinite(sample_rate_hz)),
      factor_(usable_ ? decimation_factor(sample_rate_hz) : 1),
      rate_hz_(sample_rate_hz / static_cast<double>(factor_)) {
  if (!usable_) return;
  const size_t decimated_count = sample_count / factor_;
  span_length_ =
      std::min(decimated_count, static_cast<size_t>(std::floor(SPAN_SECONDS * rate_hz_ + 0.5)));
  span_start_ = (decimated_count - span_length_) / 2;
  span_.reserve(span_length_);
}

void KeyBuilder::push(const float* __restrict mono, size_t sample_count) {
  if (!usable_) return;
  const size_t span_end = span_start_ + span_length_;
  for (size_t i = 0; i < sample_count && decimated_ < span_end;) {
    const size_t take = std::min(factor_ - in_group_, sample_count - i);
    if (decimated_ >= span_start_) {
      for (size_t k = 0; k < take; ++k) sum_ += mono[i + k];
    }
    i += take;
    in_group_ += take;
    if (in_group_ < factor_) break;
    if (decimated_ >= span_start_) span_.push_back(sum_ / static_cast<double>(factor_));
    ++decimated_;
    sum_ = 0;
    in_group_ = 0;
  }
}

std::optional<MusicalKey> KeyBuilder::finish() const {
  if (!usable_ || span_.size() < FRAME_SAMPLE_COUNT) return std::nullopt;
  const Profile chroma = chroma_of(span_, rate_hz_);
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

std::optional<MusicalKey> detect_key(const float* mono, size_t sample_count,
                                     double sample_rate_hz) {
  KeyBuilder builder(sample_count, sample_rate_hz);
  builder.push(mono, sample_count);
  return builder.finish();
}

}  // namespace dsp
