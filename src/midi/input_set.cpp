/*
 * Keeps the list of inputs under a lock and hands the listener a full copy after each change.
 */
#include "midi/input_set.h"

#include <algorithm>

namespace midi {

void InputSet::add(Input input) {
  const std::lock_guard hold(lock_);
  const auto same = std::find_if(inputs_.begin(), inputs_.end(),
                                 [&](const Input& known) { return known.id == input.id; });
  if (same != inputs_.end()) {
    // An identical input causes no report; a changed name replaces the entry in its old place.
    if (*same == input) return;
    *same = std::move(input);
  } else {
    inputs_.push_back(std::move(input));
  }
  report();
}

void InputSet::remove_where(const std::function<bool(const Input&)>& matches) {
  const std::lock_guard hold(lock_);
  const auto kept = std::remove_if(inputs_.begin(), inputs_.end(), matches);
  if (kept == inputs_.end()) return;
  inputs_.erase(kept, inputs_.end());
  report();
}

std::vector<Input> InputSet::list() const {
  const std::lock_guard hold(lock_);
  return inputs_;
}

void InputSet::deliver(const std::string& input_id, const Message& message) const {
  // Takes no lock, so messages from different readers may reach the listener at the same time.
  if (listener_.message) listener_.message(input_id, message);
}

void InputSet::report() {
  // lock_ is held during this call: a listener that calls list() from here would deadlock.
  if (listener_.inputs_changed) listener_.inputs_changed(inputs_);
}

}  // namespace midi
