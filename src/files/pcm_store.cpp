#include "files/pcm_store.h"

#include <algorithm>
#include <cstring>

namespace files {

PcmStore::PcmStore(size_t channel_count) : channels_(channel_count) {}

void PcmStore::append_interleaved(const float* samples, size_t frames) {
  const size_t count = channels_.size();
  for (size_t done = 0; done < frames;) {
    const size_t in_block = (frame_count_ - first_frame_) % BLOCK_FRAMES;
    if (in_block == 0)
      for (auto& blocks : channels_) blocks.emplace_back().reserve(BLOCK_FRAMES);
    const size_t take = std::min(BLOCK_FRAMES - in_block, frames - done);
    for (size_t c = 0; c < count; ++c) {
      std::vector<float>& block = channels_[c].back();
      const float* from = samples + done * count + c;
      for (size_t i = 0; i < take; ++i) block.push_back(from[i * count]);
    }
    done += take;
    frame_count_ += take;
  }
}

host::Bytes PcmStore::take(size_t start, size_t count) {
  if (start < first_frame_) throw host::CommandError("That part of the decoded audio is gone");
  const size_t end = std::min(frame_count_, start + std::min(count, frame_count_));
  const size_t frames = end > start ? end - start : 0;
  host::Bytes bytes(frames * channels_.size() * sizeof(float));
  for (size_t c = 0; c < channels_.size(); ++c) {
    auto* out = bytes.data() + c * frames * sizeof(float);
    for (size_t at = start; at < end;) {
      const size_t block = (at - first_frame_) / BLOCK_FRAMES;
      const size_t offset = (at - first_frame_) % BLOCK_FRAMES;
      const std::vector<float>& samples = channels_[c][block];
      const size_t run = std::min(samples.size() - offset, end - at);
      std::memcpy(out, samples.data() + offset, run * sizeof(float));
      out += run * sizeof(float);
      at += run;
    }
  }
  while (!channels_.empty() && !channels_[0].empty() && first_frame_ + BLOCK_FRAMES <= end) {
    for (auto& blocks : channels_) blocks.pop_front();
    first_frame_ += BLOCK_FRAMES;
  }
  return bytes;
}

}  // namespace files
