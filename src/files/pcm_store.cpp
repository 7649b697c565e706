#include "files/pcm_store.h"

#include <algorithm>
#include <cstring>

namespace files {

void PcmStore::append(const float* const* planes, bool interleaved, size_t frames) {
  for (size_t done = 0; done < frames;) {
    if (blocks_.empty() || blocks_.back().frames == BLOCK_FRAMES) {
      Block& block = blocks_.emplace_back();
      block.channels.resize(channel_count_);
      for (auto& channel : block.channels) channel.resize(BLOCK_FRAMES);
    }
    Block& block = blocks_.back();
    const size_t take = std::min(BLOCK_FRAMES - block.frames, frames - done);
    for (size_t c = 0; c < channel_count_; ++c) {
      float* __restrict out = block.channels[c].data() + block.frames;
      if (interleaved) {
        const float* __restrict from = planes[0] + done * channel_count_ + c;
        for (size_t i = 0; i < take; ++i) out[i] = from[i * channel_count_];
      } else {
        std::memcpy(out, planes[c] + done, take * sizeof(float));
      }
    }
    block.frames += take;
    done += take;
    frame_count_ += take;
  }
}

host::Bytes PcmStore::take(size_t start, size_t count) {
  const size_t end = start < frame_count_ ? start + std::min(count, frame_count_ - start) : start;
  const size_t frames = end - start;
  for (size_t at = start; at < end; at = (at / BLOCK_FRAMES + 1) * BLOCK_FRAMES)
    if (blocks_[at / BLOCK_FRAMES].channels.empty())
      throw host::CommandError("That part of the decoded audio is gone");
  host::Bytes bytes(frames * channel_count_ * sizeof(float));
  for (size_t at = start; at < end;) {
    Block& block = blocks_[at / BLOCK_FRAMES];
    const size_t offset = at % BLOCK_FRAMES;
    const size_t run = std::min(block.frames - offset, end - at);
    for (size_t c = 0; c < channel_count_; ++c)
      std::memcpy(bytes.data() + (c * frames + (at - start)) * sizeof(float),
                  block.channels[c].data() + offset, run * sizeof(float));
    block.taken += run;
    taken_ += run;
    if (block.taken >= block.frames) block.channels = {};
    at += run;
  }
  return bytes;
}

}  // namespace files
