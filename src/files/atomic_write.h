// Writing a file so that readers see either its old contents or the whole new ones: the data
// goes to a temporary file beside the target, which is then renamed over it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

namespace files {

enum class Existing {
  replace,  // the new file takes the place of one already there
  keep,     // an existing file wins: fails with EEXIST and leaves it alone
};

// Writes the temporary file's contents to the descriptor; throws std::system_error on failure.
using ContentWriter = std::function<void(int fd)>;

class TemporaryFile;

// A file written in parts: the parts go to a temporary file beside the target (links followed),
// which `commit` places over it; until then readers see the old contents, and a file that is
// never committed is removed. An existing target keeps its permission bits, a new one gets
// `new_mode`. Throws std::system_error.
class AtomicFile {
 public:
  AtomicFile(const std::filesystem::path& target, mode_t new_mode,
             Existing existing = Existing::replace);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  int fd() const;
  void commit();

 private:
  std::filesystem::path target_;
  Existing existing_;
  std::unique_ptr<TemporaryFile> temporary_;
};

// The mode of a new file that all may read and write, as limited by the file-creation mask.
mode_t shared_file_mode();

// Writes `target` through `write_contents`. A symbolic link is written through to the file it
// names; an existing target keeps its permission bits, a new one gets `new_mode`; one that is a
// folder fails with EISDIR, and anything else that is not a regular file with
// not_a_regular_file(). On failure the temporary file is removed and std::system_error carries
// the system's error.
void write_atomically(const std::filesystem::path& target, const ContentWriter& write_contents,
                      mode_t new_mode, Existing existing = Existing::replace);

// The bytes as the whole file; a new file is readable and writable by all, as limited by the
// file-creation mask.
void write_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Writes every byte to the descriptor, retrying short writes.
void write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace files
