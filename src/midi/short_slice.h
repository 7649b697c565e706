// A thread that has little to do each time it wakes, and must do it at once, asks for a short
// time slice: the kernel's scheduler (EEVDF, Linux 6.12 on) gives a waking thread with a short
// slice an early deadline, so it runs ahead of busy threads on the same processor instead of
// waiting behind them. Its share of the processor and its nice value stay as they are, nothing
// needs a privilege, threads it starts later get the usual slice, and kernels without custom
// slices ignore the request.
#pragma once

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace midi {

// The shortest slice the kernel grants.
inline constexpr std::uint64_t SHORT_SLICE_NS = 100'000;

inline void ask_short_slice() {
  // The kernel's struct sched_attr (its first version), which the C library does not declare.
  struct {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // the slice, for the normal policy
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t util_min;
    std::uint32_t util_max;
  } attributes{};
  constexpr std::uint64_t RESET_ON_FORK = 0x01;
  if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
  if (attributes.policy != SCHED_OTHER) return;  // batch, idle or real time: left alone
  attributes.size = sizeof attributes;
  attributes.flags = RESET_ON_FORK;
  attributes.runtime = SHORT_SLICE_NS;
  ::syscall(SYS_sched_setattr, 0, &attributes, 0);
}

}  // namespace midi
