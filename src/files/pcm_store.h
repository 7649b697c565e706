// Decoded audio as the host holds it until the page has taken it: planar float channels in
// blocks, so that it grows without copies and gives its memory back block by block as the page
// takes the pieces, in any order, each frame once.
#pragma once

#include <cstddef>
#include <vector>

#include "host/command.h"

namespace files {

class PcmStore {
 public:
  static constexpr size_t BLOCK_FRAMES = 1 << 18;

  explicit PcmStore(size_t channel_count) : channel_count_(channel_count) {}

  size_t channel_count() const { return channel_count_; }
  size_t frame_count() const { return frame_count_; }
  bool all_taken() const { return taken_ == frame_count_; }

  // `frames` more frames: one plane of interleaved samples, or one plane per channel.
  void append(const float* const* planes, bool interleaved, size_t frames);

  // Frames [start, start + count), cut at the end, as planar bytes, every channel's frames in
  // turn. A block whose every frame has been taken is given back; a piece reaching into one
  // fails with "That part of the decoded audio is gone".
  host::Bytes take(size_t start, size_t count);

 private:
  struct Block {
    std::vector<std::vector<float>> channels;
    size_t frames = 0;
    size_t taken = 0;
  };

  size_t channel_count_;
  std::vector<Block> blocks_;
  size_t frame_count_ = 0;
  size_t taken_ = 0;
};

}  // namespace files
