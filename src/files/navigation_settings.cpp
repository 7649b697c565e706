/*
 * Reads and writes the settings JSON as one file that is replaced whole. A write checks the
 * version, makes the folder, fills a temporary file beside the target, syncs it and renames it
 * over the target, so a failure before the rename leaves the old settings as they were. Reading
 * and writing take the same lock.
 */
#include "files/navigation_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>

#include "files/atomic_write.h"
#include "files/descriptor.h"
#include "files/disk.h"
#include "files/regular_file.h"
#include "host/user_folders.h"
#include "host/utf8.h"

namespace files {
namespace {

namespace fs = std::filesystem;

// Two writes at once would share the temporary file; one lock keeps each write whole.
std::mutex settings_lock;

// Call it straight after the failing system call, before anything else can change errno.
[[noreturn]] void fail_with_errno() { throw host::CommandError(error_text(errno)); }

std::string whole_text(const fs::path& path) {
  host::Bytes bytes;
  try {
    bytes = read_regular_file(path.string());
  } catch (const std::system_error& error) {
    throw host::CommandError(error.code().message());
  }
  std::string text(bytes.begin(), bytes.end());
  if (!host::is_valid_utf8(text)) throw host::CommandError("stream did not contain valid UTF-8");
  return text;
}

bool is_current_version(const host::Json& data) {
  if (!data.is_object()) return false;
  const auto version = data.find("version");
  // A version of 1.0 is refused, since JSON holds it as a floating-point number.
  return version != data.end() && version->is_number_integer() && version->get<long long>() == 1;
}

void write_replacing(const fs::path& path, const std::string& text) {
  // O_TRUNC clears what an earlier failed write may have left; O_NOFOLLOW makes the open fail when
  // a link stands in the temporary file's place.
  const Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (file.get() < 0) fail_with_errno();
  try {
    write_all(file.get(),
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const std::system_error& error) {
    throw host::CommandError(error_text(error.code().value()));
  }
  // Synced before the caller renames it, or a crash could leave the new name on a file whose bytes
  // never reached the disk.
  if (::fsync(file.get()) != 0) fail_with_errno();
}

}  // namespace

fs::path navigation_settings_path() {
  const auto config = host::config_home();
  if (!config) throw host::CommandError("Could not find the user settings folder");
  return *config / "Sonavell" / "navigation.json";
}

host::Json navigation_settings_read() {
  const std::lock_guard hold(settings_lock);
  const fs::path path = navigation_settings_path();
  host::Json data = nullptr;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    try {
      // An empty file is not treated like a missing one: parsing it fails, and the caller gets the
      // error.
      data = host::Json::parse(whole_text(path));
    } catch (const host::Json::exception& error) {
      throw host::CommandError(error.what());
    }
  }
  return {{"path", path.string()}, {"data", std::move(data)}};
}

host::Json navigation_settings_write(const host::Json& data) {
  if (!is_current_version(data)) throw host::CommandError("Invalid navigation settings");
  const std::lock_guard hold(settings_lock);
  const fs::path path = navigation_settings_path();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) throw host::CommandError(error_text(error.value()));
  const fs::path temporary = fs::path(path).replace_extension("tmp");
  // Invalid UTF-8 in a string is written as the replacement character; the default handler would
  // throw instead.
  write_replacing(temporary, data.dump(2, ' ', false, host::Json::error_handler_t::replace));
  if (::rename(temporary.c_str(), path.c_str()) != 0) fail_with_errno();
  return path.string();
}

}  // namespace files
