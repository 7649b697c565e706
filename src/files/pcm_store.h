// Decoded audio as the host holds it until the page has taken it: planar float channels in
// blocks, so that it grows without copies and gives its memory back piece by piece as the page
// takes it, front to back.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "host/command.h"

namespace files {

class PcmStore {
 public:
  static constexpr size_t BLOCK_FRAMES = 1 << 18;

  explicit PcmStore(size_t channel_count);

  size_t channel_count() const { return channels_.size(); }
  size_t frame_count() const { return frame_count_; }
  size_t byte_count() const { return frame_count_ * channels_.size() * sizeof(float); }

  // `frames` frames of interleaved samples.
  void append_interleaved(const float* samples, size_t frames);

  // Frames [start, start + count) (cut at the end) as planar bytes, every channel's frames in
  // turn; the blocks wholly before the piece's end are given back. A piece that starts before
  // one already taken fails with "That part of the decoded audio is gone".
  host::Bytes take(size_t start, size_t count);

 private:
  std::vector<std::deque<std::vector<float>>> channels_;
  size_t frame_count_ = 0;
  size_t first_frame_ = 0;  // of the front block
};

}  // namespace files
