/*
 * Stores planar audio in mapped blocks of one size and copies pieces out. append fills the last
 * block before mapping another, so dividing by BLOCK_FRAMES finds a frame's block; take copies
 * from the blocks a piece spans and unmaps each once its count of taken frames is full.
 */
#include "files/pcm_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace files {

void PcmStore::Unmap::operator()(float* samples) const { ::munmap(samples, bytes); }

void PcmStore::append(const float* const* planes, size_t frames) {
  for (size_t done = 0; done < frames;) {
    if (blocks_.empty() || blocks_.back().frames == BLOCK_FRAMES) {
      const size_t bytes = channel_count_ * BLOCK_FRAMES * sizeof(float);
      void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (mapped == MAP_FAILED) throw std::bad_alloc();
      blocks_.push_back({std::unique_ptr<float, Unmap>(static_cast<float*>(mapped), {bytes})});
    }
    Block& block = blocks_.back();
    const size_t run = std::min(BLOCK_FRAMES - block.frames, frames - done);
    for (size_t c = 0; c < channel_count_; ++c)
      std::memcpy(channel_of(block, c) + block.frames, planes[c] + done, run * sizeof(float));
    block.frames += run;
    done += run;
    frame_count_ += run;
  }
}

host::Bytes PcmStore::take(size_t start, size_t count) {
  // Cut by subtraction so that a huge count cannot overflow; a start at or past the end gives an
  // empty piece.
  const size_t end = start < frame_count_ ? start + std::min(count, frame_count_ - start) : start;
  const size_t frames = end - start;
  // The blocks are checked before any frame is copied or counted, so a refused piece changes
  // nothing.
  for (size_t at = start; at < end; at = (at / BLOCK_FRAMES + 1) * BLOCK_FRAMES)
    if (!blocks_[at / BLOCK_FRAMES].samples)
      throw host::CommandError("That part of the decoded audio is gone");
  host::Bytes bytes(frames * channel_count_ * sizeof(float));
  for (size_t at = start; at < end;) {
    Block& block = blocks_[at / BLOCK_FRAMES];
    const size_t offset = at % BLOCK_FRAMES;
    // A piece of 1000 frames from 262000 takes 144 from block 0 and 856 from block 1.
    const size_t run = std::min(block.frames - offset, end - at);
    for (size_t c = 0; c < channel_count_; ++c)
      std::memcpy(bytes.data() + (c * frames + (at - start)) * sizeof(float),
                  channel_of(block, c) + offset, run * sizeof(float));
    // The count does not record which frames went, so it holds only while each is taken once.
    block.taken += run;
    taken_ += run;
    // Only a full block is given back: the decoder may still be filling the last one.
    if (block.taken == BLOCK_FRAMES) block.samples.reset();
    at += run;
  }
  return bytes;
}

}  // namespace files
