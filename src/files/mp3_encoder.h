// Stereo float PCM to MP3 with the LAME library: constant bit rate, two channels, the caller's
// sample rate, each sample made a 16-bit integer as the page's own encoder makes it (clipped, a
// negative one times 32768, any other times 32767, truncated), and LAME's information frame
// (frame count, size, seek table, encoder delay and padding) at the head of the file, so that a
// player that honours it plays exactly the samples given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace files {

class Mp3Encoder {
 public:
  // Fails with a CommandError for settings the encoder does not take.
  Mp3Encoder(int sample_rate_hz, int kbps);
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;
  ~Mp3Encoder();

  // Encodes the next `frame_count` frames of both channels, given as 32-bit floats, the left
  // channel's first, then the right one's, and appends the bytes made to `out`. The first bytes
  // the encoder makes are a placeholder of info_frame_bytes() for the information frame; its
  // size is known from then on (0 before).
  void encode(const std::uint8_t* planar_floats, std::size_t frame_count,
              std::vector<std::uint8_t>& out);
  // Appends the file's last bytes; nothing may be encoded after it.
  void finish(std::vector<std::uint8_t>& out);
  // The information frame that replaces the placeholder, once finished.
  std::vector<std::uint8_t> info_frame() const;

  std::size_t info_frame_bytes() const { return info_frame_bytes_; }
  // Frames of silence the encoder puts before the first sample given.
  int delay_frames() const;

 private:
  struct Lame;
  void took(int made, std::vector<std::uint8_t>& out, std::size_t at);

  std::unique_ptr<Lame> lame_;
  std::size_t info_frame_bytes_ = 0;
  std::vector<short> left16_;
  std::vector<short> right16_;
};

}  // namespace files
