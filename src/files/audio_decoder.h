// Decoding an audio file, or its bytes, to planar float PCM at a given sample rate with the
// FFmpeg libraries: the web view's decoder holds several whole copies of a long file at once,
// and one empty file stops it for every file after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "files/decoder_input.h"
#include "files/pcm_converter.h"

namespace files {

// Called with the channel count and the length the file states at the asked rate (0 when it
// does not say) before decoding, then with the frames made so far each time they pass another
// `LENGTH_CHECK_FRAMES` beyond that length: a failure it throws ends the decoding with it.
using LengthCheck = std::function<void(size_t channel_count, std::uint64_t frames)>;
constexpr std::uint64_t LENGTH_CHECK_FRAMES = 1 << 18;

// All channels of the file's first audio stream in the layout it starts with, at the asked rate.
// Opening fails with "Could not decode {name}: {reason}" when no decoder takes the file (empty,
// damaged, not audio, not a regular file, a sample rate no audio file uses).
class AudioDecoder {
 public:
  AudioDecoder(const AudioInput& input, int sample_rate_hz);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  size_t channel_count() const;
  // The length the file states at the asked rate, 0 when it states none.
  std::uint64_t stated_frames() const;
  // Whether the stated length is the one decoding gives for a whole, undamaged file of its kind
  // (its container counts the frames themselves), so that the audio may be handed on while it is
  // still being decoded.
  bool states_exact_length() const;

  // Decodes to the end, every frame to `sink`; a damaged packet is passed over, as players do,
  // and reading ends at the first read failure. Fails with "it holds no audio" when nothing
  // came out.
  void decode(const PcmSink& sink, const LengthCheck& check);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace files
