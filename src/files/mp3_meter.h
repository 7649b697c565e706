// What a player that honours an MP3's information frame plays, measured as the MP3 is made:
// its frames are decoded with FFmpeg's decoder as they come, the encoder's and the decoder's
// delay skipped, and exactly the samples that were encoded go through the loudness and
// true-peak meters of the DSP core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace files {

struct Mp3Figures {
  double loudness_lufs;  // -infinity when no block passes the gate
  double true_peak_dbtp;
};

class Mp3Meter {
 public:
  // `frame_count` stereo frames were encoded at `sample_rate_hz` after `encoder_delay` frames of
  // the encoder's own. Fails with a CommandError when the decoder cannot be had.
  Mp3Meter(int sample_rate_hz, std::size_t frame_count, int encoder_delay);
  Mp3Meter(const Mp3Meter&) = delete;
  Mp3Meter& operator=(const Mp3Meter&) = delete;
  ~Mp3Meter();

  // The next bytes of the MP3's audio frames (the information frame left out).
  void add(std::span<const std::uint8_t> bytes);
  // Decodes what is left; fails when the frames held fewer samples than were encoded.
  Mp3Figures finish();

 private:
  struct Decoding;
  std::unique_ptr<Decoding> decoding_;
};

}  // namespace files
