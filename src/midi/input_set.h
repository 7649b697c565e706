// The inputs the readers have opened, and the listener they report to.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "midi/midi_stream.h"

namespace midi {

struct Input {
  std::string id;
  std::string name;
  bool operator==(const Input&) const = default;
};

// Called on the readers' threads.
struct Listener {
  std::function<void(std::vector<Input>)> inputs_changed;
  std::function<void(const std::string& input_id, const Message&)> message;
};

class InputSet {
 public:
  explicit InputSet(Listener listener) : listener_(std::move(listener)) {}

  void add(Input input);
  void remove_where(const std::function<bool(const Input&)>& matches);
  std::vector<Input> list() const;
  void deliver(const std::string& input_id, const Message& message) const;

 private:
  void report();  // with lock_ held
  Listener listener_;
  mutable std::mutex lock_;
  std::vector<Input> inputs_;
};

}  // namespace midi
