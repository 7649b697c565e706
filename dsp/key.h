// Musical key from a chroma profile compared with the major and minor key profiles.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace dsp {

struct MusicalKey {
  int pitch_class = 0;  // 0 = C
  bool minor = false;
};

// The key of a mono signal of `sample_count` samples given in pieces of any length: the same as
// from the whole signal at once. Only the decimated middle span that the key is measured on is
// kept.
class KeyBuilder {
 public:
  KeyBuilder(size_t sample_count, double sample_rate_hz);
  void push(const float* mono, size_t sample_count);
  std::optional<MusicalKey> finish() const;

 private:
  bool usable_;
  size_t factor_;
  double rate_hz_;
  size_t span_start_ = 0;
  size_t span_length_ = 0;
  std::vector<double> span_;
  size_t decimated_ = 0;  // decimated samples finished so far
  size_t in_group_ = 0;   // input samples of the current one taken
  double sum_ = 0;
};

// None with less than one analysis frame, or when the chroma is flat (silence): a flat chroma
// correlates equally with every key and names none of them.
std::optional<MusicalKey> detect_key(const float* mono, size_t sample_count, double sample_rate_hz);

}  // namespace dsp
