// Waiting in a test for a state that another thread or process brings about.
#pragma once

#include <chrono>
#include <thread>

namespace host_test {

// Polls until the predicate holds; false after a generous while.
template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 3000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace host_test
