/*
 * Converts planar float audio to 16-bit samples block by block and feeds them to LAME, appending
 * what it returns to the caller's vector. Calls go encode() as often as needed, then finish()
 * once, then info_frame(), whose bytes belong over the placeholder that LAME puts first. encode()
 * and finish() both pass LAME's result to took(), which trims the vector and records the
 * placeholder's size.
 */
#include "files/mp3_encoder.h"

#include <lame.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/command.h"

namespace files {
namespace {

// Frames encoded at a time: the encoder's output room is sized for this many.
constexpr std::size_t BLOCK_FRAMES = 1152 * 20;
// The encoder's own rule for its output room: 1.25 times the frames and 7200 bytes.
constexpr std::size_t OUTPUT_ROOM = BLOCK_FRAMES * 5 / 4 + 7200;
constexpr int LAME_QUALITY = 3;

// The float at `at`, as the page's bytes hold it.
short sample16(const std::uint8_t* at) {
  float x = 0;
  // Copied, since the page's bytes need not be aligned for a float.
  std::memcpy(&x, at, sizeof x);
  const float clipped = std::clamp(x, -1.0f, 1.0f);
  // -0.5 becomes -16384 and 0.5 becomes 16383, its 16383.5 cut toward zero.
  return static_cast<short>(clipped < 0 ? clipped * 32768.0f : clipped * 32767.0f);
}

[[noreturn]] void fail(const std::string& reason) {
  throw host::CommandError("MP3 encoding failed: " + reason);
}

}  // namespace

struct Mp3Encoder::Lame {
  lame_global_flags* flags = lame_init();
  ~Lame() {
    if (flags) lame_close(flags);
  }
};

Mp3Encoder::Mp3Encoder(int sample_rate_hz, int kbps)
    : lame_(std::make_unique<Lame>()), left16_(BLOCK_FRAMES), right16_(BLOCK_FRAMES) {
  lame_global_flags* flags = lame_->flags;
  if (!flags) fail("out of memory");
  lame_set_num_channels(flags, 2);
  lame_set_in_samplerate(flags, sample_rate_hz);
  lame_set_out_samplerate(flags, sample_rate_hz);
  lame_set_mode(flags, STEREO);
  lame_set_VBR(flags, vbr_off);
  lame_set_brate(flags, kbps);
  lame_set_quality(flags, LAME_QUALITY);
  lame_set_bWriteVbrTag(flags, 1);
  // Without automatic ID3 tags the information frame's placeholder is the first thing made.
  lame_set_write_id3tag_automatic(flags, 0);
  // LAME may settle on a nearby bit rate instead of refusing, so the values in force are read back
  // and compared.
  if (lame_init_params(flags) < 0 || lame_get_brate(flags) != kbps ||
      lame_get_out_samplerate(flags) != sample_rate_hz)
    fail("the encoder does not take " + std::to_string(kbps) + " kbps at " +
         std::to_string(sample_rate_hz) + " Hz");
}

// Defined here because the unique_ptr can delete Lame only where the struct is complete.
Mp3Encoder::~Mp3Encoder() = default;

void Mp3Encoder::encode(const std::uint8_t* planar_floats, std::size_t frame_count,
                        std::vector<std::uint8_t>& out) {
  const std::uint8_t* left = planar_floats;
  const std::uint8_t* right = planar_floats + frame_count * sizeof(float);
  // 50000 frames go in blocks of 23040, 23040 and 3920.
  for (std::size_t start = 0; start < frame_count; start += BLOCK_FRAMES) {
    const std::size_t count = std::min(BLOCK_FRAMES, frame_count - start);
    for (std::size_t i = 0; i < count; ++i) {
      left16_[i] = sample16(left + (start + i) * sizeof(float));
      right16_[i] = sample16(right + (start + i) * sizeof(float));
    }
    const std::size_t at = out.size();
    // 36000 bytes of room for one block; took() cuts the vector back to the bytes made.
    out.resize(at + OUTPUT_ROOM);
    took(lame_encode_buffer(lame_->flags, left16_.data(), right16_.data(), static_cast<int>(count),
                            out.data() + at, OUTPUT_ROOM),
         out, at);
  }
}

// The encoder's answer: its bytes kept, the placeholder's size learnt with the first of them.
void Mp3Encoder::took(int made, std::vector<std::uint8_t>& out, std::size_t at) {
  if (made < 0) fail("the encoder stopped (" + std::to_string(made) + ")");
  // LAME may hold samples back and make 0 bytes, which leaves `out` at its earlier length.
  out.resize(at + static_cast<std::size_t>(made));
  // Asked with no buffer, LAME answers the size the frame needs.
  if (made > 0 && info_frame_bytes_ == 0)
    info_frame_bytes_ = lame_get_lametag_frame(lame_->flags, nullptr, 0);
}

void Mp3Encoder::finish(std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + OUTPUT_ROOM);
  took(lame_encode_flush(lame_->flags, out.data() + at, OUTPUT_ROOM), out, at);
}

std::vector<std::uint8_t> Mp3Encoder::info_frame() const {
  std::vector<std::uint8_t> frame(info_frame_bytes_);
  if (lame_get_lametag_frame(lame_->flags, frame.data(), frame.size()) != frame.size())
    fail("the information frame could not be made");
  return frame;
}

int Mp3Encoder::delay_frames() const { return lame_get_encoder_delay(lame_->flags); }

}  // namespace files
