#include "files/decoded_audio.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "files/audio_decoder.h"
#include "files/disk.h"
#include "files/held_decodings.h"

namespace files {
namespace {

// What the page comes to hold of a file beside the host's passing copy: its decoded audio and,
// while the user works on it, a stretched copy.
constexpr double WORKING_COPIES = 2.0;
constexpr int LOWEST_RATE = 3000;
constexpr int HIGHEST_RATE = 384000;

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

void fail_too_long(const std::string& name, double seconds, double bytes_needed) {
  std::ostringstream text;
  text.precision(1);
  text << name << " is too long to open here: " << std::lround(seconds / 60.0)
       << " min of audio need about " << std::fixed << bytes_needed / 1e9 << " GB";
  throw host::CommandError(text.str());
}

host::Json decode(const AudioInput& input, std::int64_t rate, bool whole) {
  if (rate < LOWEST_RATE || rate > HIGHEST_RATE)
    throw host::CommandError("Could not decode " + input.name + ": no sample rate given");
  auto decoder = std::make_shared<AudioDecoder>(input, static_cast<int>(rate));
  // Only a file on disk decodes on after the answer: the request's bytes go with it.
  const bool early = !whole && !input.bytes && decoder->states_exact_length();
  const size_t channels = decoder->channel_count();
  auto decoding = std::make_shared<DecodingHandover>(channels, decoder->stated_frames(),
                                                     early ? decoder->stated_frames() : 0);
  // The machine's memory as it is now, with what this decoding has made already given back
  // and what the others will still make taken away.
  const LengthCheck check = [name = input.name, rate, self = decoding.get()](size_t channel_count,
                                                                             std::uint64_t frames) {
    const double frame_bytes = static_cast<double>(channel_count) * sizeof(float);
    const double made = static_cast<double>(self->frame_count()) * frame_bytes;
    const double room = available_memory_bytes() + made - held_bytes_to_come(self, WORKING_COPIES);
    const double needed = WORKING_COPIES * static_cast<double>(frames) * frame_bytes;
    if (needed > room) fail_too_long(name, static_cast<double>(frames) / rate, needed);
  };
  const std::string id = hold_decoding(decoding);
  const auto sink = [self = decoding.get()](const float* const* planes, size_t frames) {
    self->append(planes, frames);
  };
  try {
    if (early) {
      // The first check runs here too, so that a file too long fails its own command.
      check(channels, decoder->stated_frames());
      decoding->decode_in_background([decoder, sink, check] { decoder->decode(sink, check); });
    } else {
      decoder->decode(sink, check);
      decoding->finish();
    }
  } catch (...) {
    release_decoding(id);
    throw;
  }
  return {{"id", id},
          {"channels", channels},
          {"frames", early ? decoder->stated_frames() : decoding->frame_count()},
          {"sampleRate", rate}};
}

}  // namespace

void check_fits(const std::string& name, double seconds, double bytes_needed,
                double bytes_available) {
  if (bytes_needed > bytes_available - held_bytes_to_come(nullptr, WORKING_COPIES))
    fail_too_long(name, seconds, bytes_needed);
}

host::Json decode_audio(const std::string& path, const host::Json& rate, const host::Json& whole) {
  refuse_nul(path, "Could not decode ");
  return decode({path, nullptr, base_name(path)}, whole_number(rate),
                whole.is_boolean() && whole.get<bool>());
}

host::Json decode_audio_bytes(const host::Request& request) {
  const std::string name = host::header_arg(request, "name").value_or("the file");
  const std::string rate_text = host::header_arg(request, "rate").value_or("");
  char* end = nullptr;
  const long long rate = std::strtoll(rate_text.c_str(), &end, 10);
  return decode({"", &host::body_bytes(request), name},
                end && *end == '\0' && !rate_text.empty() ? rate : 0, true);
}

host::Bytes decoded_audio_piece(const std::string& id, const host::Json& start_value,
                                const host::Json& count_value) {
  const std::int64_t start = whole_number(start_value);
  const std::int64_t count = whole_number(count_value);
  if (start < 0 || count <= 0) throw host::CommandError("That part of the decoded audio is gone");
  const std::shared_ptr<DecodingHandover> decoding = held_decoding(id);
  if (!decoding) throw host::CommandError(DECODED_AUDIO_GONE);
  host::Bytes piece = decoding->take(static_cast<size_t>(start), static_cast<size_t>(count));
  if (decoding->collected()) release_decoding(id);
  return piece;
}

void decoded_audio_drop(const std::string& id) { release_decoding(id); }

void drop_all_decoded_audio() { release_all_decodings(); }

}  // namespace files
