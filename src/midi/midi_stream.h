// Cuts a raw MIDI byte stream into whole messages, as a device port delivers them: running
// status is filled in, system-exclusive data is dropped, real-time bytes stand alone.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace midi {

using Message = std::vector<std::uint8_t>;

class StreamParser {
 public:
  // Calls `deliver` once for every whole message the bytes complete.
  void feed(std::span<const std::uint8_t> bytes,
            const std::function<void(const Message&)>& deliver);

 private:
  std::uint8_t status_ = 0;  // running status; 0 when none applies
  bool in_sysex_ = false;
  Message pending_;
};

// The data bytes a message with this status byte carries; -1 for system-exclusive.
int data_length(std::uint8_t status);

}  // namespace midi
