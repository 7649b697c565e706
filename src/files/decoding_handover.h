// One decoding on its way to the page: the decoder fills it and the page takes it in pieces,
// possibly at the same time. When the file's stated length was answered before decoding (a
// promised length), a piece waits for its frames, the piece that reaches that length waits for
// the decoding's end, and a file that turns out longer or shorter fails its pieces with
// DECODED_LENGTH_DIFFERS so that the page asks again for the whole decoding.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "files/pcm_store.h"
#include "host/command.h"

namespace files {

extern const char* const DECODED_LENGTH_DIFFERS;
extern const char* const DECODED_AUDIO_GONE;

class DecodingHandover {
 public:
  using Clock = std::chrono::steady_clock;

  // `promised_frames` 0: the page is answered only once decoding has ended.
  DecodingHandover(size_t channel_count, std::uint64_t stated_frames,
                   std::uint64_t promised_frames);
  // Lets go, and waits for a decoder run in the background to stop.
  ~DecodingHandover();
  DecodingHandover(const DecodingHandover&) = delete;
  DecodingHandover& operator=(const DecodingHandover&) = delete;

  // The decoder's side. `append` throws DECODED_AUDIO_GONE once let go, DECODED_LENGTH_DIFFERS
  // past a promised length, a failure of its own when the system has no memory left.
  void append(const float* const* planes, size_t frames);
  void finish();
  void fail(const std::string& message);
  // Runs `decode` on a thread of its own; its end or failure ends the decoding.
  void decode_in_background(std::function<void()> decode);

  // The page's side: see PcmStore::take. Fails with the decoding's failure.
  host::Bytes take(size_t start, size_t count);
  // The decoding ended and the page has taken all of it.
  bool collected() const;
  // The page went: the decoder stops and waiting pieces fail with DECODED_AUDIO_GONE.
  void let_go();

  size_t frame_count() const;
  size_t waiting_pieces() const;
  // How much more memory this decoding will come to hold in the host and the page together, at
  // `copies` times its audio (at least as long as it states) less what it has made.
  double bytes_to_come(double copies) const;
  // When it may be let go as uncollected: `untouched` after its last piece or its end, and
  // never while it decodes or a piece waits.
  std::optional<Clock::time_point> uncollected_after(Clock::duration untouched) const;

 private:
  bool promise_broken() const;

  static constexpr size_t NOBODY_WAITS = SIZE_MAX;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  PcmStore store_;
  const std::uint64_t stated_;
  const std::uint64_t promised_;
  bool ended_ = false;
  bool let_go_ = false;
  std::string failure_;
  int waiting_ = 0;
  size_t wake_at_ = NOBODY_WAITS;  // the fewest frames a waiting piece needs
  Clock::time_point touched_ = Clock::now();
  std::thread decoder_;
};

}  // namespace files
