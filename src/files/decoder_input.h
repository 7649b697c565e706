// What the FFmpeg demuxer reads from: a regular file through the descriptor that was checked, or
// bytes in memory. A named pipe or a device would block a worker for ever or never end.
#pragma once

#include <memory>
#include <string>

#include "host/command.h"

struct AVFormatContext;

namespace files {

struct AudioInput {
  std::string path;                    // a file on disk, or
  const host::Bytes* bytes = nullptr;  // its bytes (held by the caller while decoding)
  std::string name;                    // for messages
};

[[noreturn]] void fail_decoding(const AudioInput& input, const std::string& reason);

// FFmpeg's text for an error code.
std::string ffmpeg_error_text(int code);

// The opened input with its streams found; fails with "Could not decode {name}: {reason}".
class DecoderInput {
 public:
  explicit DecoderInput(const AudioInput& input);
  ~DecoderInput();
  DecoderInput(const DecoderInput&) = delete;
  DecoderInput& operator=(const DecoderInput&) = delete;

  AVFormatContext* format() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace files
