// The WSOLA similarity search over a mono signal.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

// A pass compares the candidates low, low + position_step … high with the target on every
// `sample_step`-th sample of the overlap, and returns the first best one. Similarity is the
// cross product normalised by the candidate's energy, so that loud passages are not preferred
// for their loudness. Positions are indices into `mono`, which holds `sample_count` samples;
// samples past its end count as silence.
class SimilaritySearch {
 public:
  explicit SimilaritySearch(size_t overlap) : overlap_(overlap) {}

  size_t best(const float* mono, size_t sample_count, size_t low, size_t high, size_t position_step,
              size_t target, size_t sample_step);

  // The last sample a pass over low … high with `sample_step` may read, plus one.
  size_t reach(size_t high, size_t sample_step) const;

 private:
  size_t overlap_;
  std::vector<float> rows_, target_;
  std::vector<double> energies_;
};

}  // namespace dsp
