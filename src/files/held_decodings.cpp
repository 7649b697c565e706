/*
 * Keeps shared decodings in one map under random ids and drops those nobody collects. hold() adds
 * an entry and starts the sweeper thread at the first call; the thread sleeps while the map is
 * empty and otherwise wakes at the next due time or for a new entry. One mutex guards the map, the
 * id generator and the stop flag. The release functions and the sweeper work in two steps: entries
 * are moved out under the mutex, then let_go() is called on them without it.
 */
#include "files/held_decodings.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace files {
namespace {

using Clock = DecodingHandover::Clock;
using Held = std::shared_ptr<DecodingHandover>;

// A decoding the page does not collect (its page went) is let go after this long untouched.
constexpr auto UNCOLLECTED = std::chrono::seconds(60);
// How often decodings still under way are looked at again.
constexpr auto SWEEP_EVERY = std::chrono::seconds(5);

class HeldDecodings {
 public:
  ~HeldDecodings() {
    {
      // Set under the lock, so the sweeper cannot miss it between testing the flag and starting to
      // wait; the join then ends the thread before the members it uses go.
      const std::lock_guard guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
  }

  std::string hold(Held decoding) {
    const std::lock_guard guard(lock_);
    // Sixteen hex digits and the closing NUL; small numbers are padded, so 255 becomes
    // 00000000000000ff.
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(ids_()));
    held_.insert_or_assign(id, std::move(decoding));
    if (!sweeper_.joinable()) sweeper_ = std::thread([this] { sweep(); });
    // Wakes a sweeper asleep on an empty map, a wait that has no time limit.
    changed_.notify_all();
    return id;
  }

  Held find(const std::string& id) {
    const std::lock_guard guard(lock_);
    const auto found = held_.find(id);
    // The caller gets a share of its own, so the decoding outlives a removal from the map.
    return found == held_.end() ? nullptr : found->second;
  }

  // Taken out under the lock, let go after it: the last owner waits for its decoder, which may
  // itself be waiting for this lock.
  Held take_out(const std::string& id) {
    const std::lock_guard guard(lock_);
    const auto found = held_.find(id);
    if (found == held_.end()) return nullptr;
    Held decoding = std::move(found->second);
    held_.erase(found);
    return decoding;
  }

  std::vector<Held> take_out_all() {
    const std::lock_guard guard(lock_);
    std::vector<Held> all;
    for (auto& entry : held_) all.push_back(std::move(entry.second));
    held_.clear();
    return all;
  }

  double bytes_to_come(const DecodingHandover* except, double copies) {
    const std::lock_guard guard(lock_);
    double bytes = 0;
    for (const auto& [id, decoding] : held_)
      if (decoding.get() != except) bytes += decoding->bytes_to_come(copies);
    return bytes;
  }

  // The decodings uncollected at `now`, taken out; `next` becomes the time to look again.
  std::vector<Held> take_out_uncollected(Clock::time_point now, Clock::time_point& next) {
    // The caller must hold the lock. With `now` at 100 s, a decoding due at 103 s makes `next` 103
    // s, while one due at 130 s leaves it at 105 s.
    next = now + SWEEP_EVERY;
    std::vector<Held> expired;
    for (auto entry = held_.begin(); entry != held_.end();) {
      const auto due = entry->second->uncollected_after(UNCOLLECTED);
      if (due && *due <= now) {
        expired.push_back(std::move(entry->second));
        entry = held_.erase(entry);
        continue;
      }
      if (due) next = std::min(next, *due);
      ++entry;
    }
    return expired;
  }

  // Takes the lock itself, so the sweeper, which already holds it, has to call the other form.
  std::vector<Held> take_out_uncollected(Clock::time_point now) {
    const std::lock_guard guard(lock_);
    Clock::time_point next;
    return take_out_uncollected(now, next);
  }

 private:
  // Lets uncollected decodings go at their time.
  void sweep() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
      if (held_.empty()) {
        changed_.wait(guard);
        continue;
      }
      Clock::time_point next;
      std::vector<Held> expired = take_out_uncollected(Clock::now(), next);
      if (expired.empty()) {
        changed_.wait_until(guard, next);
        continue;
      }
      guard.unlock();
      for (const Held& decoding : expired) decoding->let_go();
      // The last shares must go before the lock is taken again, as the destructor may wait for a
      // decoder.
      expired.clear();
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, Held> held_;
  std::mt19937_64 ids_{std::random_device{}()};
  bool stopping_ = false;
  std::thread sweeper_;
};

HeldDecodings& decodings() {
  static HeldDecodings value;
  return value;
}

}  // namespace

std::string hold_decoding(std::shared_ptr<DecodingHandover> decoding) {
  return decodings().hold(std::move(decoding));
}

std::shared_ptr<DecodingHandover> held_decoding(const std::string& id) {
  return decodings().find(id);
}

void release_decoding(const std::string& id) {
  // let_go() is needed although the map's share is gone, because a caller of held_decoding() may
  // still keep the decoding alive.
  if (const Held decoding = decodings().take_out(id)) decoding->let_go();
}

void release_all_decodings() {
  for (const Held& decoding : decodings().take_out_all()) decoding->let_go();
}

void release_uncollected_decodings(DecodingHandover::Clock::time_point now) {
  for (const Held& decoding : decodings().take_out_uncollected(now)) decoding->let_go();
}

double held_bytes_to_come(const DecodingHandover* except, double copies) {
  return decodings().bytes_to_come(except, copies);
}

}  // namespace files
