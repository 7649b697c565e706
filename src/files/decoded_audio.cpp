#include "files/decoded_audio.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "files/audio_decoder.h"
#include "files/disk.h"

namespace files {
namespace {

using Clock = std::chrono::steady_clock;

// A decoding the page does not collect (its page went) is let go after this long untouched.
constexpr auto UNCOLLECTED = std::chrono::seconds(60);
// What a user's work on a file holds beside its decoded audio: a stretched copy of it.
constexpr double WORKING_COPIES = 2.0;
constexpr int LOWEST_RATE = 3000;
constexpr int HIGHEST_RATE = 384000;

struct Held {
  PcmStore store;
  Clock::time_point touched;
};

// The decodings held for the page, by id.
struct HeldDecodings {
  std::mutex lock;
  std::map<std::string, Held> held;
  std::mt19937_64 ids{std::random_device{}()};
};

HeldDecodings& decodings() {
  static HeldDecodings value;
  return value;
}

void drop_uncollected(HeldDecodings& all, Clock::time_point now) {
  std::erase_if(all.held,
                [&](const auto& entry) { return now - entry.second.touched > UNCOLLECTED; });
}

double available_memory_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024.0;
  return INFINITY;  // a system that does not say: the decoding itself will tell
}

std::int64_t whole_number(const host::Json& value) {
  return value.is_number_integer() ? value.get<std::int64_t>() : -1;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

host::Json hold(PcmStore store, int rate) {
  auto& all = decodings();
  const std::lock_guard guard(all.lock);
  const auto now = Clock::now();
  drop_uncollected(all, now);
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(all.ids()));
  host::Json answer = {{"id", id},
                       {"channels", store.channel_count()},
                       {"frames", store.frame_count()},
                       {"sampleRate", rate}};
  all.held.insert_or_assign(id, Held{std::move(store), now});
  return answer;
}

host::Json decode(const AudioInput& input, std::int64_t rate) {
  if (rate < LOWEST_RATE || rate > HIGHEST_RATE)
    throw host::CommandError("Could not decode " + input.name + ": no sample rate given");
  const double available = available_memory_bytes();
  auto store =
      decode_audio(input, static_cast<int>(rate), [&](size_t channels, std::uint64_t frames) {
        const double pcm = static_cast<double>(frames) * channels * 4.0;
        check_fits(input.name, static_cast<double>(frames) / rate, WORKING_COPIES * pcm, available);
      });
  return hold(std::move(store), static_cast<int>(rate));
}

}  // namespace

void check_fits(const std::string& name, double seconds, double bytes_needed,
                double bytes_available) {
  if (bytes_needed <= bytes_available) return;
  std::ostringstream text;
  text.precision(1);
  text << name << " is too long to open here: " << std::lround(seconds / 60.0)
       << " min of audio need about " << std::fixed << bytes_needed / 1e9 << " GB";
  throw host::CommandError(text.str());
}

host::Json decode_audio(const std::string& path, const host::Json& rate) {
  refuse_nul(path, "Could not decode ");
  return decode({path, nullptr, base_name(path)}, whole_number(rate));
}

host::Json decode_audio_bytes(const host::Request& request) {
  const std::string name = host::header_arg(request, "name").value_or("the file");
  const std::string rate_text = host::header_arg(request, "rate").value_or("");
  char* end = nullptr;
  const long long rate = std::strtoll(rate_text.c_str(), &end, 10);
  return decode({"", &host::body_bytes(request), name},
                end && *end == '\0' && !rate_text.empty() ? rate : 0);
}

host::Bytes decoded_audio_piece(const std::string& id, const host::Json& start_value,
                                const host::Json& count_value) {
  const std::int64_t start = whole_number(start_value);
  const std::int64_t count = whole_number(count_value);
  if (start < 0 || count <= 0) throw host::CommandError("That part of the decoded audio is gone");
  auto& all = decodings();
  const std::lock_guard guard(all.lock);
  const auto found = all.held.find(id);
  if (found == all.held.end()) throw host::CommandError("The decoded audio is gone");
  Held& held = found->second;
  held.touched = Clock::now();
  host::Bytes piece = held.store.take(static_cast<size_t>(start), static_cast<size_t>(count));
  if (held.store.all_taken()) all.held.erase(found);
  return piece;
}

void decoded_audio_drop(const std::string& id) {
  auto& all = decodings();
  const std::lock_guard guard(all.lock);
  all.held.erase(id);
}

}  // namespace files
