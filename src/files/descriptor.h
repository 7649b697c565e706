// The one owner of a file descriptor in the host: closed when it goes, handed on by moving.
#pragma once

#include <utility>

namespace files {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes `fd`; a negative value (a failed open) holds nothing.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes what it holds and takes `fd` instead.
  void reset(int fd = -1);

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace files
