#include "midi/midi_stream.h"

namespace midi {

int data_length(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      break;
    default:
      return 2;
  }
  switch (status) {
    case 0xF0:
      return -1;
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

void StreamParser::feed(std::span<const std::uint8_t> bytes,
                        const std::function<void(const Message&)>& deliver) {
  for (const std::uint8_t byte : bytes) {
    if (byte >= 0xF8) {  // real time: may fall between any two bytes, even inside a message
      deliver(Message{byte});
      continue;
    }
    if (byte & 0x80) {
      pending_.clear();
      in_sysex_ = byte == 0xF0;
      if (byte == 0xF7 || in_sysex_) {
        status_ = 0;
        continue;
      }
      // System common messages cancel running status; channel messages set it.
      status_ = byte < 0xF0 ? byte : 0;
      pending_.push_back(byte);
      if (data_length(byte) == 0) {
        deliver(pending_);
        pending_.clear();
      }
      continue;
    }
    if (in_sysex_) continue;
    if (pending_.empty()) {
      if (status_ == 0) continue;  // data without a status to belong to
      pending_.push_back(status_);
    }
    pending_.push_back(byte);
    if (static_cast<int>(pending_.size()) == 1 + data_length(pending_[0])) {
      deliver(pending_);
      pending_.clear();
    }
  }
}

}  // namespace midi
