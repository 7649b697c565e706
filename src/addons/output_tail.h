// The last part of a tool's output, kept as it arrives: a tool that writes without end costs
// the host no more memory than the part it keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace addons {

class OutputTail {
 public:
  explicit OutputTail(std::size_t limit) : limit_(limit) {}

  void append(std::string_view piece);

  // The last `limit` bytes at most, starting at the first byte of a character, so that a cut
  // never makes valid UTF-8 invalid.
  std::string take();

 private:
  void keep_last(std::size_t count);

  std::size_t limit_;
  std::string text_;
};

}  // namespace addons
