// Decoded audio as the host holds it until the page has taken it: planar float channels in
// blocks mapped from the system one by one, so that it grows without copies and each block goes
// back to the system itself (not to the allocator, which would keep it) once the page has taken
// every frame of it. Pieces are taken in any order, each frame once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/command.h"

namespace files {

class PcmStore {
 public:
  static constexpr size_t BLOCK_FRAMES = 1 << 18;

  explicit PcmStore(size_t channel_count) : channel_count_(channel_count) {}

  size_t channel_count() const { return channel_count_; }
  size_t frame_count() const { return frame_count_; }
  size_t taken_count() const { return taken_; }
  bool all_taken() const { return taken_ == frame_count_; }

  // `frames` more frames, one plane per channel. Throws std::bad_alloc when the system has no
  // memory to give.
  void append(const float* const* planes, size_t frames);

  // Frames [start, start + count), cut at the end, as planar bytes, every channel's frames in
  // turn. A block whose every frame has been taken is given back; a piece reaching into one
  // fails with "That part of the decoded audio is gone".
  host::Bytes take(size_t start, size_t count);

 private:
  struct Unmap {
    size_t bytes;
    void operator()(float* samples) const;
  };
  struct Block {
    std::unique_ptr<float, Unmap>
        samples;  // every channel's BLOCK_FRAMES in turn; null once given back
    size_t frames = 0;
    size_t taken = 0;
  };

  float* channel_of(Block& block, size_t channel) const {
    return block.samples.get() + channel * BLOCK_FRAMES;
  }

  size_t channel_count_;
  std::vector<Block> blocks_;
  size_t frame_count_ = 0;
  size_t taken_ = 0;
};

}  // namespace files
