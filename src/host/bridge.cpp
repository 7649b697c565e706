/*
 * Turns a page's request into a command call and the command's outcome into a reply.
 * refusal_before_body and serve share one admission check, so a request can be turned away on its
 * head alone and is checked again when served. An admitted request loses its path prefix and key
 * header, takes its payload type from Content-Type and goes to the handler, whose outcome returns
 * through reply_of.
 */
#include "host/bridge.h"

#include <sys/random.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "host/percent.h"

namespace host {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

BridgeReply refused() { return {403, "text/plain; charset=utf-8", bytes_of("refused")}; }

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool same_secret(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  // Equal bytes XOR to 0 and OR keeps every bit once set, so this stays 0 only when all bytes
  // match.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= given[i] ^ expected[i];
  return difference == 0;
}

bool is_json(const Headers& headers) {
  const auto type = headers.find("Content-Type");
  // Only the start is compared, so "application/json; charset=utf-8" counts as JSON too.
  return type != headers.end() && type->second.rfind("application/json", 0) == 0;
}

}  // namespace

Bridge::Bridge(std::string origin, std::string key, CommandHandler handler)
    : origin_(std::move(origin)), key_(std::move(key)), handler_(std::move(handler)) {}

bool Bridge::admits(const BridgeRequest& request) const {
  if (request.method != "POST" || request.sender != origin_) return false;
  if (request.path.rfind(BRIDGE_PATH, 0) != 0) return false;
  // The web view names the origin only on cross-origin requests; a same-origin one shows it
  // in its referrer.
  const auto origin = request.headers.find("Origin");
  if (origin != request.headers.end()) {
    if (origin->second != origin_) return false;
  } else {
    const auto referrer = request.headers.find("Referer");
    // The added "/" ends the origin, so a longer host name that merely begins with it does not
    // pass.
    if (referrer == request.headers.end() || referrer->second.rfind(origin_ + "/", 0) != 0) {
      return false;
    }
  }
  const auto key = request.headers.find(std::string(BRIDGE_KEY_HEADER));
  return key != request.headers.end() && same_secret(key->second, key_);
}

std::optional<BridgeReply> Bridge::refusal_before_body(const BridgeRequest& head) const {
  if (!admits(head)) return refused();
  if (announced_body_length(head.headers).value_or(0) > MAX_BODY_BYTES) return body_too_large();
  return std::nullopt;
}

void Bridge::serve(BridgeRequest request, BridgeResponder reply) const {
  if (!admits(request)) return reply(refused());
  Request command;
  // admits has checked the prefix, so substr cannot start past the end; "/__bridge__/read%5Ffile"
  // gives "read_file".
  command.name = percent_decoded(std::string_view(request.path).substr(BRIDGE_PATH.size()));
  if (is_json(request.headers)) {
    command.payload = UnparsedJson{std::move(request.body)};
  } else {
    command.payload = std::move(request.body);
  }
  request.headers.erase(std::string(BRIDGE_KEY_HEADER));
  command.headers = std::move(request.headers);
  // Copied before the move below, because the not-found message still needs it.
  const std::string name = command.name;
  // The callback holds its own copy of reply, so the original is still usable when the handler
  // returns false. A handler that returns false must not have answered, or the request would get
  // two replies.
  if (!handler_(std::move(command),
                [reply](Outcome outcome) { reply(reply_of(std::move(outcome))); })) {
    reply(reply_of(Failure{command_not_found(name)}));
  }
}

std::optional<std::size_t> announced_body_length(const Headers& headers) {
  const auto found = headers.find(std::string(BRIDGE_LENGTH_HEADER));
  if (found == headers.end()) return std::nullopt;
  const std::string& text = found->second;
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  // On overflow from_chars still moves past all the digits, so a number too big for 64 bits passes
  // the test above and is reported here as too long, not as unreadable.
  if (error == std::errc::result_out_of_range || length > MAX_BODY_BYTES) return MAX_BODY_BYTES + 1;
  if (error != std::errc()) return std::nullopt;
  return static_cast<std::size_t>(length);
}

std::string random_key() {
  std::array<unsigned char, 32> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t got = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0) throw std::runtime_error("no random bytes for the bridge key");
    // getrandom may give fewer bytes than asked, so the next call goes on where this one stopped.
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char byte : random) {
    // High half first: byte 175 gives digits 10 and 15, "af". The 32 bytes make 64 characters.
    key.push_back(digits[byte >> 4]);
    key.push_back(digits[byte & 15]);
  }
  return key;
}

BridgeReply body_too_large() {
  return {413, "text/plain; charset=utf-8", bytes_of("The body is too large")};
}

BridgeReply reply_of(Outcome outcome) {
  if (const auto* json = std::get_if<Json>(&outcome)) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    return {200, "application/json",
            bytes_of(json->dump(-1, ' ', false, Json::error_handler_t::replace))};
  }
  if (auto* bytes = std::get_if<Bytes>(&outcome)) {
    return {200, "application/octet-stream", std::move(*bytes)};
  }
  return {500, "text/plain; charset=utf-8", bytes_of(std::get<Failure>(outcome).message)};
}

}  // namespace host
