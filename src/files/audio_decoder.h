// Decoding an audio file, or its bytes, to float PCM at a given sample rate with the FFmpeg
// libraries: the web view's decoder holds several whole copies of a long file at once, and one
// empty file stops it for every file after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/pcm_store.h"
#include "host/command.h"

namespace files {

struct AudioInput {
  std::string path;                    // a file on disk, or
  const host::Bytes* bytes = nullptr;  // its bytes (held by the caller while decoding)
  std::string name;                    // for messages
};

// Called before decoding with the channel count and the length the file states at the asked
// rate (0 when it does not say): a failure it throws ends the decoding with that failure.
using LengthCheck = std::function<void(size_t channel_count, std::uint64_t estimated_frames)>;

// The audio at `sample_rate_hz`, all channels of the file's first audio stream. Fails with
// "Could not decode {name}: {reason}" when no decoder takes it (empty, damaged, not audio).
PcmStore decode_audio(const AudioInput& input, int sample_rate_hz, const LengthCheck& check);

}  // namespace files
