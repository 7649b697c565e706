/*
 * Passes decoded frames from the thread that makes them to the threads that collect them in
 * pieces. One lock guards the store and the state around it, and one condition variable announces
 * new frames, the end and letting go. After the last append, finish or fail must be called, or a
 * take that still lacks frames keeps waiting.
 */
#include "files/decoding_handover.h"

#include <malloc.h>

#include <algorithm>

namespace files {

const char* const DECODED_LENGTH_DIFFERS = "The file's audio is not as long as the file states";
const char* const DECODED_AUDIO_GONE = "The decoded audio is gone";

DecodingHandover::DecodingHandover(size_t channel_count, std::uint64_t stated_frames,
                                   std::uint64_t promised_frames)
    : store_(channel_count), stated_(stated_frames), promised_(promised_frames) {}

// Letting go comes before the join: it makes the decoder's next append throw, which ends a
// background decoding early. The join must precede the members' destruction, as the thread uses
// them.
DecodingHandover::~DecodingHandover() {
  let_go();
  if (decoder_.joinable()) decoder_.join();
  // The pieces handed over came from the allocator, which would keep their memory.
  ::malloc_trim(0);
}

void DecodingHandover::append(const float* const* planes, size_t frames) {
  {
    const std::lock_guard guard(lock_);
    if (let_go_) throw host::CommandError(DECODED_AUDIO_GONE);
    // Tested before storing: with 1000 promised and 960 held, a run of 64 is refused whole. A
    // promise of 0 sets no limit.
    if (promised_ && store_.frame_count() + frames > promised_)
      throw host::CommandError(DECODED_LENGTH_DIFFERS);
    try {
      store_.append(planes, frames);
    } catch (const std::bad_alloc&) {
      throw host::CommandError("There is not enough memory left to decode the file");
    }
    // Waiting pieces are woken only once one of them can go: decoders make small runs.
    if (store_.frame_count() < wake_at_) return;
    // All waiting pieces wake, and those still short of frames set their own mark again.
    wake_at_ = NOBODY_WAITS;
  }
  changed_.notify_all();
}

void DecodingHandover::finish() {
  {
    const std::lock_guard guard(lock_);
    ended_ = true;
    touched_ = Clock::now();
  }
  changed_.notify_all();
}

void DecodingHandover::fail(const std::string& message) {
  {
    const std::lock_guard guard(lock_);
    // The first failure is the one reported.
    if (failure_.empty()) failure_ = message;
    ended_ = true;
    touched_ = Clock::now();
  }
  changed_.notify_all();
}

void DecodingHandover::decode_in_background(std::function<void()> decode) {
  decoder_ = std::thread([this, decode = std::move(decode)] {
    try {
      decode();
      finish();
    } catch (const host::CommandError& error) {
      fail(error.what());
    } catch (const std::exception& error) {
      fail(error.what());
    }
  });
}

// Needs `lock_` held. Catches audio that ended short; append refuses audio that runs over.
bool DecodingHandover::promise_broken() const {
  return promised_ && ended_ && store_.frame_count() != promised_;
}

host::Bytes DecodingHandover::take(size_t start, size_t count) {
  std::unique_lock guard(lock_);
  const size_t end = start + count;
  // With 1000 promised, a piece ending at 500 goes once 500 frames exist, but one ending at 1000
  // waits for the decoding to end, so a wrong length is found before the last piece is handed
  // over.
  const bool reaches_promise = promised_ && end >= promised_;
  ++waiting_;
  while (!let_go_ && !ended_ && (reaches_promise || store_.frame_count() < end)) {
    // The smallest end wins: pieces waiting for 800 and 500 frames set the mark to 500.
    if (!reaches_promise) wake_at_ = std::min(wake_at_, end);
    changed_.wait(guard);
  }
  --waiting_;
  touched_ = Clock::now();
  if (let_go_) throw host::CommandError(DECODED_AUDIO_GONE);
  if (!failure_.empty()) throw host::CommandError(failure_);
  if (promise_broken()) throw host::CommandError(DECODED_LENGTH_DIFFERS);
  return store_.take(start, count);
}

bool DecodingHandover::collected() const {
  const std::lock_guard guard(lock_);
  return ended_ && store_.all_taken();
}

void DecodingHandover::let_go() {
  {
    const std::lock_guard guard(lock_);
    let_go_ = true;
  }
  changed_.notify_all();
}

size_t DecodingHandover::frame_count() const {
  const std::lock_guard guard(lock_);
  return store_.frame_count();
}

size_t DecodingHandover::waiting_pieces() const {
  const std::lock_guard guard(lock_);
  return static_cast<size_t>(waiting_);
}

double DecodingHandover::bytes_to_come(double copies) const {
  const std::lock_guard guard(lock_);
  const double frame_bytes = static_cast<double>(store_.channel_count()) * sizeof(float);
  const double made = static_cast<double>(store_.frame_count());
  const double whole = std::max(static_cast<double>(stated_), made);
  // Two stereo copies of 1000 stated frames with 400 made leave (2000 - 400) * 8 = 12800 bytes.
  // Once more frames are made than stated, their count is used instead.
  return std::max(0.0, (copies * whole - made) * frame_bytes);
}

std::optional<DecodingHandover::Clock::time_point> DecodingHandover::uncollected_after(
    Clock::duration untouched) const {
  const std::lock_guard guard(lock_);
  // No deadline while frames are still being made or a piece is waiting.
  if (!ended_ || waiting_ > 0) return std::nullopt;
  return touched_ + untouched;
}

}  // namespace files
