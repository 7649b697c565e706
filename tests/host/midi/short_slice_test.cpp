// The short time slice of the MIDI threads: taken where the kernel has custom slices, keeping the
// thread's nice value, and not handed on to threads it starts.
#include "midi/short_slice.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

bool kernel_has_custom_slices() {
  utsname name{};
  int major = 0, minor = 0;
  return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
         (major > 6 || (major == 6 && minor >= 12));
}

// The calling thread's slice in nanoseconds, as the scheduler reports it.
std::optional<long long> own_slice() {
  std::ifstream sched("/proc/thread-self/sched");
  for (std::string line; std::getline(sched, line);) {
    if (line.rfind("se.slice", 0) == 0) return std::stoll(line.substr(line.find(':') + 1));
  }
  return std::nullopt;
}

TEST(ShortSlice, TheThreadGetsItKeepsItsNiceValueAndItsNewThreadsDoNot) {
  if (!kernel_has_custom_slices() || !own_slice()) GTEST_SKIP() << "no custom slices here";
  std::thread([] {
    ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 5), 0);  // this thread alone, on Linux
    midi::ask_short_slice();
    EXPECT_EQ(own_slice(), static_cast<long long>(midi::SHORT_SLICE_NS));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 5);
    std::thread([] {
      EXPECT_NE(own_slice(), static_cast<long long>(midi::SHORT_SLICE_NS));
    }).join();
  }).join();
}

}  // namespace
