/*
 * Opens an audio source for FFmpeg through an I/O context whose callbacks read and seek either a
 * descriptor or bytes in memory. The constructor fills in the Stream, wraps it in the I/O context
 * and has a format context probe it. FFmpeg keeps raw pointers to the Stream and the I/O context,
 * so Parts stays at one heap address and destroys the format first, then the I/O context, then the
 * Stream. Setup failures leave as a CommandError naming the input.
 */
#include "files/decoder_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "files/regular_file.h"

namespace files {
namespace {

constexpr int IO_BUFFER_BYTES = 1 << 18;

// The demuxer's reads and seeks over one source: a descriptor or bytes in memory.
struct Stream {
  Descriptor file;
  // Null selects the descriptor; the bytes are borrowed and must outlive the Stream.
  const host::Bytes* bytes = nullptr;
  std::int64_t size = 0;
  // Follows the descriptor's own offset as well, so a relative seek needs no system call to find
  // where it stands.
  std::int64_t at = 0;

  static int read(void* self, std::uint8_t* into, int size) {
    auto& stream = *static_cast<Stream*>(self);
    if (!stream.bytes) {
      for (;;) {
        const ssize_t got = ::read(stream.file.get(), into, static_cast<size_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return AVERROR(errno);
        if (got == 0) return AVERROR_EOF;
        stream.at += got;
        return static_cast<int>(got);
      }
    }
    const auto left = stream.size - stream.at;
    if (left <= 0) return AVERROR_EOF;
    // With 1000 bytes and the position at 900, a request for 4096 gives 100, and the next call
    // reports the end.
    const auto count = static_cast<int>(std::min<std::int64_t>(size, left));
    std::memcpy(into, stream.bytes->data() + stream.at, static_cast<size_t>(count));
    stream.at += count;
    return count;
  }

  static std::int64_t seek(void* self, std::int64_t offset, int whence) {
    auto& stream = *static_cast<Stream*>(self);
    // FFmpeg asks for the size through the seek callback; the position must not move.
    if (whence == AVSEEK_SIZE) return stream.size;
    const int from_where = whence & ~AVSEEK_FORCE;
    const std::int64_t from = from_where == SEEK_CUR   ? stream.at
                              : from_where == SEEK_END ? stream.size
                                                       : 0;
    if (from + offset < 0) return AVERROR(EINVAL);
    // A descriptor may be placed past the end, where the next read reports the end of the file;
    // bytes in memory refuse such a position. `at` changes only once the seek has succeeded.
    if (!stream.bytes && ::lseek(stream.file.get(), from + offset, SEEK_SET) < 0)
      return AVERROR(errno);
    if (stream.bytes && from + offset > stream.size) return AVERROR(EINVAL);
    return stream.at = from + offset;
  }
};

struct IoFree {
  void operator()(AVIOContext* io) const {
    // FFmpeg may have replaced the buffer it was given, so the one to free is the context's
    // current one; freeing the context does not free it.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatClose {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

void quiet_once() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string open_failure(const std::system_error& error) {
  return error.code() == not_a_regular_file() ? "not a regular file" : error.code().message();
}

}  // namespace

void fail_decoding(const AudioInput& input, const std::string& reason) {
  throw host::CommandError("Could not decode " + input.name + ": " + reason);
}

std::string ffmpeg_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct DecoderInput::Parts {
  Stream stream;
  std::unique_ptr<AVIOContext, IoFree> io;  // outlives the format
  std::unique_ptr<AVFormatContext, FormatClose> format;
};

DecoderInput::DecoderInput(const AudioInput& input) : parts_(std::make_unique<Parts>()) {
  quiet_once();
  Stream& stream = parts_->stream;
  if (input.bytes && input.bytes->empty()) fail_decoding(input, "the file is empty");
  if (input.bytes) {
    stream.bytes = input.bytes;
    stream.size = static_cast<std::int64_t>(input.bytes->size());
  } else {
    try {
      RegularFile opened = open_regular_file(input.path);
      stream.size = opened.info.st_size;
      stream.file = std::move(opened.file);
    } catch (const std::system_error& error) {
      fail_decoding(input, open_failure(error));
    }
  }
  // Must come from av_malloc, since FFmpeg may free or reallocate it.
  auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, &stream, Stream::read,
                                                nullptr, Stream::seek)
                           : nullptr;
  if (!io) {
    // Reached with a null buffer too, which av_free accepts; until the context exists, nothing
    // else owns the buffer.
    av_free(buffer);
    fail_decoding(input, "out of memory");
  }
  parts_->io.reset(io);
  AVFormatContext* format = avformat_alloc_context();
  if (!format) fail_decoding(input, "out of memory");
  format->pb = io;
  // Marks the I/O context as the caller's, so closing the format leaves it for IoFree.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure the format context is freed by the call itself.
  if (const int status = avformat_open_input(&format, nullptr, nullptr, nullptr); status < 0)
    fail_decoding(input, ffmpeg_error_text(status));
  parts_->format.reset(format);
  // Reads ahead into the audio for what the headers leave out; the demuxer keeps those packets for
  // later reads.
  if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
    fail_decoding(input, ffmpeg_error_text(found));
}

DecoderInput::~DecoderInput() = default;

AVFormatContext* DecoderInput::format() const { return parts_->format.get(); }

}  // namespace files
