/*
 * Takes a command's input out of its request: text from a percent-decoded header, or the raw body.
 */
#include "main/command.h"

#include <algorithm>
#include <cctype>

#include "main/utf8.h"

namespace host {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values other than EOF, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::string> header_arg(const Request& request, std::string_view name) {
  const auto found = request.headers.find(std::string(name));
  if (found == request.headers.end()) return std::nullopt;
  const std::string& value = found->second;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    // The test sees the value before decoding, so an encoded "%0A" passes and still yields a
    // newline.
    if (b != '\t' && (b < 32 || b > 126)) return std::nullopt;
  }
  std::string decoded;
  decoded.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value: "%41" becomes 4 * 16 + 1 = 65, "A", while a trailing
    // "%4" stays as written.
    if (value[i] == '%' && i + 2 < value.size()) {
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        decoded.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    decoded.push_back(value[i]);
  }
  // Decoding can produce any byte, so "%FF" ends up as U+FFFD here.
  return lossy_utf8(decoded);
}

Bytes body_bytes(const Request& request) {
  if (const auto* body = std::get_if<Bytes>(&request.payload)) return *body;
  throw CommandError("expected file data");
}

}  // namespace host
