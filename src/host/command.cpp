/*
 * Gives commands their view of a request's headers and raw body, with header names compared
 * regardless of case.
 */
#include "host/command.h"

#include <algorithm>
#include <cctype>

#include "host/percent.h"
#include "host/utf8.h"

namespace host {

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast matters: tolower is undefined for a negative char.
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::string> header_arg(const Request& request, std::string_view name) {
  const auto found = request.headers.find(std::string(name));
  if (found == request.headers.end()) return std::nullopt;
  const std::string& value = found->second;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    // The test sees the value still encoded, so "%0A" passes and decodes to a line break.
    if (b != '\t' && (b < 32 || b > 126)) return std::nullopt;
  }
  return lossy_utf8(percent_decoded(value));
}

const Bytes& body_bytes(const Request& request) {
  // The reference points into the request and is valid only while that payload lives unchanged.
  if (const auto* body = std::get_if<Bytes>(&request.payload)) return *body;
  throw CommandError("expected file data");
}

}  // namespace host
