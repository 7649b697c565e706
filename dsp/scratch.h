// Scratch arrays for the DSP core: malloc-backed, since a failed allocation must come back as a
// status (the module is built without exceptions) instead of aborting.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace dsp {

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using Scratch = std::unique_ptr<T[], FreeDeleter>;

// Null when the memory cannot be had.
template <typename T>
Scratch<T> make_scratch(size_t count) {
  return Scratch<T>(static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T))));
}

// An object behind a handle of the C interface: null when it, or the scratch it makes for
// itself (its `ok`), cannot be had.
template <typename T, typename... Args>
T* new_handle(Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object && !object->ok()) {
    delete object;
    return nullptr;
  }
  return object;
}

// States of recursive filters decay towards zero in silence; flushing them below this keeps
// the arithmetic out of the slow denormal range on every target.
inline double flush_tiny(double value) { return (value < 1e-30 && value > -1e-30) ? 0.0 : value; }

}  // namespace dsp
