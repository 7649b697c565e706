/*
 * Writes files sent by the caller, whole or in pieces, describes a file, and copies one into a
 * folder. A save in pieces lives in a process-wide table keyed by the path exactly as it was sent:
 * the piece at offset 0 opens an AtomicFile, later pieces append to it, and the one marked last
 * commits it. The other calls keep no state between them. System errors are caught here and passed
 * on as CommandError with the path or name in the message.
 */
#include "files/saving.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "files/atomic_write.h"
#include "files/disk.h"
#include "files/regular_file.h"
#include "host/utf8.h"

namespace files {
namespace {

// Makes the folder and every missing one above it.
void make_folders(const std::filesystem::path& folder) {
  // With an error code passed in, a failure is reported here instead of thrown as a
  // filesystem_error, and folders that already exist are no failure.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw host::CommandError("Could not make the folder " + host::lossy_utf8(folder.string()) +
                             ": " + error.message());
  }
}

// The last part of a path, trailing slashes ignored; empty for "/", "." and "..".
std::string file_name_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "/music/song.mp3/" has lost its last slash by now and gives "song.mp3"; a path without a slash
  // is itself the name; "/" leaves nothing after its slash and so gives the empty name.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == ".." || name == "/") return {};
  return std::string(name);
}

void copy_contents(int from, int to) {
  // One buffer of 1 MiB is used for the whole copy, so memory use does not grow with the file.
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read before it got anything is no failure; the same read is
      // tried again.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category());
    }
    if (got == 0) return;
    write_all(to, std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
}

// The saves in pieces under way, by path; a piece holds the lock while it is written, so the
// pieces of one file follow each other whatever threads they arrive on.
struct PieceSaves {
  std::mutex lock;
  // Both maps are keyed by the same path and are filled and erased together; `written` is the
  // offset the next piece has to name.
  std::map<std::string, std::unique_ptr<AtomicFile>> files;
  std::map<std::string, std::uint64_t> written;
};

PieceSaves& piece_saves() {
  static PieceSaves saves;
  return saves;
}

// Reads the whole header as a decimal number. "12x" stops before the end, "-1" and an empty text
// give no number, and a value beyond 64 bits is out of range; each of them is refused instead of
// being taken as 0, which would start the file afresh.
std::uint64_t offset_of(const host::Request& request) {
  const std::string text = host::header_arg(request, "offset").value_or("");
  std::uint64_t offset = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw host::CommandError("no offset given for the piece");
  return offset;
}

}  // namespace

host::Json save_file_piece(const host::Request& request) {
  const std::optional<std::string> path = host::header_arg(request, "path");
  if (!path || path->empty()) throw host::CommandError("no file name given");
  refuse_nul(*path, "Could not save ");
  PieceSaves& saves = piece_saves();
  // Held until the piece is written, and shared by all paths, so pieces of different files wait
  // for each other too.
  const std::lock_guard lock(saves.lock);
  // Drops both records of this path; it does nothing when there are none, so it can be called on
  // every way out.
  const auto end_save = [&] {
    saves.files.erase(*path);
    saves.written.erase(*path);
  };
  // Looked at before the offset, so a cancel needs no `offset` header, and cancelling a save that
  // is not under way still answers null.
  if (host::header_arg(request, "cancel") == "1") {
    end_save();
    return nullptr;
  }
  const std::uint64_t offset = offset_of(request);
  const host::Bytes& bytes = host::body_bytes(request);
  try {
    if (offset == 0) {
      // An unfinished save of the same path is dropped before the new one opens its file.
      end_save();
      const std::filesystem::path target(*path);
      if (target.has_parent_path()) make_folders(target.parent_path());
      saves.files[*path] = std::make_unique<AtomicFile>(target, shared_file_mode());
      saves.written[*path] = 0;
    } else if (saves.written.count(*path) == 0 || saves.written[*path] != offset) {
      end_save();
      throw host::CommandError("Could not save " + *path + ": its pieces came out of order");
    }
    write_all(saves.files[*path]->fd(), bytes);
    saves.written[*path] += bytes.size();
    // The first piece may also be the last: offset 0 with an empty body and `last` "1" commits an
    // empty file.
    if (host::header_arg(request, "last") == "1") {
      saves.files[*path]->commit();
      end_save();
    }
  } catch (const std::system_error& error) {
    end_save();
    throw host::CommandError("Could not save " + *path + ": " + error.code().message());
  }
  return nullptr;
}

host::Json save_file(const host::Request& request) {
  const std::optional<std::string> path = host::header_arg(request, "path");
  if (!path || path->empty()) throw host::CommandError("no file name given");
  refuse_nul(*path, "Could not save ");
  const host::Bytes& bytes = host::body_bytes(request);

  const std::filesystem::path target(*path);
  // A bare file name has no parent, so there is no folder to make. This stays outside the try
  // because make_folders words its own error.
  if (target.has_parent_path()) make_folders(target.parent_path());
  try {
    write_atomically(target, bytes);
  } catch (const std::system_error& error) {
    throw host::CommandError("Could not save " + *path + ": " + error.code().message());
  }
  return nullptr;
}

host::Json file_info(const std::string& path) {
  struct stat info {};
  // A path holding a NUL is turned away first, since c_str() would end at it and stat would look
  // at a different, shorter path.
  if (holds_nul(path) || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  return {{"size", static_cast<std::int64_t>(info.st_size)}, {"modified", modified_ms(info)}};
}

host::Json copy_into(const std::string& from, const std::string& dir) {
  const std::string read_failure = "Could not read " + from;
  refuse_nul(from, "Could not read ");
  refuse_nul(dir, "Could not make the folder ");
  struct stat source {};
  if (::stat(from.c_str(), &source) != 0)
    throw host::CommandError(read_failure + ": " + error_text(errno));
  // A folder fails later, when its contents are copied; pipes and devices are refused here.
  if (!S_ISREG(source.st_mode) && !S_ISDIR(source.st_mode)) {
    throw host::CommandError(read_failure + ": " + not_a_regular_file().message());
  }
  const std::string raw_name = file_name_of(from);
  if (raw_name.empty()) throw host::CommandError("no file name");
  // The copy is named with valid UTF-8 because the name is also the answer; the source is still
  // opened by its original bytes.
  const std::string name = host::lossy_utf8(raw_name);
  const std::string stem(stem_of(name));
  const std::string extension =
      extension_of(name).empty() ? std::string() : "." + std::string(extension_of(name));

  make_folders(dir);
  std::string candidate = name;
  // With "song.mp3" taken by a file of another size, the next candidates are "song (2).mp3" and
  // then "song (3).mp3". Each goes through the same size test, so copying a song again finds its
  // numbered copy instead of making one more.
  for (long n = 2;; ++n) {
    const std::filesystem::path target = std::filesystem::path(dir) / candidate;
    struct stat there {};
    if (::stat(target.c_str(), &there) == 0) {
      if (there.st_size == source.st_size) return candidate;
      candidate = stem + " (" + std::to_string(n) + ")" + extension;
      continue;
    }
    try {
      const RegularFile input = open_regular_file(from);
      // Never replaces: a file that turned up at the target meanwhile is left as it is.
      write_atomically(
          target, [&input](int fd) { copy_contents(input.file.get(), fd); },
          input.info.st_mode & 07777, Existing::keep);
    } catch (const std::system_error& error) {
      throw host::CommandError("Could not copy " + name + ": " + error.code().message());
    }
    return candidate;
  }
}

}  // namespace files
