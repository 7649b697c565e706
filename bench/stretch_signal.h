// The benchmarks' programme material: 4 minutes of stereo at 44.1 kHz, a groove on the left and
// held chords over clicks on the right; longer songs repeat it.
#pragma once

#include "signals.h"

namespace bench {

constexpr double RATE_HZ = 44100;
constexpr double SECONDS = 240;

struct Stereo {
  signals::Samples left, right;
};

inline Stereo four_minute_stereo() {
  Stereo s{signals::groove(124, 0.1, SECONDS, RATE_HZ),
           signals::click_track(124, 0.1, SECONDS, RATE_HZ)};
  const auto pad = signals::chords({{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}},
                                   SECONDS / 4, RATE_HZ);
  for (size_t i = 0; i < s.right.size() && i < pad.size(); ++i) s.right[i] += pad[i];
  return s;
}

// `seconds` of the 4-minute material played over and over.
inline Stereo repeated_stereo(double seconds) {
  const Stereo once = four_minute_stereo();
  const size_t length = signals::sample_count_of(seconds, RATE_HZ);
  Stereo s{signals::Samples(length), signals::Samples(length)};
  for (size_t i = 0; i < length; ++i) {
    s.left[i] = once.left[i % once.left.size()];
    s.right[i] = once.right[i % once.right.size()];
  }
  return s;
}

}  // namespace bench
