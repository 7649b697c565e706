// A tool's temporary input file: created exclusively in the system's temporary folder (no name
// another user could plant), readable by the user alone, and removed when the owner lets go.
#pragma once

#include <filesystem>
#include <string_view>

#include "host/command.h"

namespace addons {

class TempInput {
 public:
  // A new file "corvessa-" + `kind` + a random part + ".wav" holding the bytes (kinds: the job
  // id and "-" for separations; "tool-", "harm-", "tune-" and "voice-" for the voice tools);
  // throws std::system_error with the system's error text when it cannot be made or written.
  static TempInput write(std::string_view kind, const host::Bytes& bytes);

  TempInput(TempInput&& other) noexcept;
  TempInput& operator=(TempInput&&) = delete;
  TempInput(const TempInput&) = delete;
  ~TempInput();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempInput(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace addons
