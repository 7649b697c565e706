// Mono mix: the average of all channels, sample by sample.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

// Writes the mix into `mono` (`frame_count` samples).
void mix_mono_into(const float* const* channels, size_t channel_count, size_t frame_count,
                   float* mono);

std::vector<float> mix_mono(const float* const* channels, size_t channel_count, size_t frame_count);

}  // namespace dsp
