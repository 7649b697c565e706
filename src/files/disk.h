// Small facts about files on disk that several commands state the same way.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace files {

// An open file descriptor, closed when it goes; negative when the open failed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }

 private:
  int fd_;
};

// The system's text for an error number, as the user sees it after "Could not …: ".
std::string error_text(int error_number);

// Modification time in whole milliseconds since 1970; 0 for earlier times.
std::int64_t modified_ms(const struct stat& info);

// The part of a name after its last "."; empty when there is none or the only "." comes first.
std::string_view extension_of(std::string_view name);

// The name without its extension and its dot.
std::string_view stem_of(std::string_view name);

}  // namespace files
