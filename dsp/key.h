// Musical key from a chroma profile compared with the major and minor key profiles.
#pragma once

#include <cstddef>
#include <optional>

namespace dsp {

struct MusicalKey {
  int pitch_class = 0;  // 0 = C
  bool minor = false;
};

// None with less than one analysis frame, or when the chroma is flat (silence): a flat chroma
// correlates equally with every key and names none of them.
std::optional<MusicalKey> detect_key(const float* mono, size_t sample_count, double sample_rate_hz);

}  // namespace dsp
