// A thread that waits on descriptors and calls back when one is readable, until it is stopped;
// it runs with a short time slice, so a controller's message is read as soon as it comes.
#pragma once

#include <poll.h>

#include <functional>
#include <thread>
#include <vector>

namespace midi {

class ReaderThread {
 public:
  // `ready` runs on the thread each time a wait ends with something to read.
  ReaderThread(std::vector<pollfd> watched, std::function<void()> ready);
  ~ReaderThread();  // wakes the thread and joins it
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

 private:
  int stop_fd_;
  std::thread thread_;
};

}  // namespace midi
