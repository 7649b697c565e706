/*
 * Writes a tool's input to a new temporary file and ties that file's life to one TempInput. An
 * empty path marks an object that owns no file.
 */
#include "addons/temp_input.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/atomic_write.h"
#include "files/temporary_files.h"

namespace addons {

TempInput TempInput::write(std::string_view kind, const host::Bytes& bytes) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) throw std::system_error(error);
  files::Temporary made = files::create_temporary(folder, kind, ".wav");
  // Owns the file before any byte is written, so a throw below still removes it.
  TempInput input{made.path};
  files::write_all(made.file.get(), bytes);
  // Released first, so that the descriptor is not closed a second time when `made` goes.
  if (::close(made.file.release()) != 0) throw std::system_error(errno, std::generic_category());
  return input;
}

TempInput::TempInput(TempInput&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

TempInput::~TempInput() {
  if (!path_.empty()) files::remove_temporary(path_);
}

}  // namespace addons
