// What the add-on tests share: a private home with XDG folders and a temporary folder, an add-on
// environment whose Python is the system's, and a platform whose resource folder is chosen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/platform.h"
#include "support/command_failure.h"
#include "support/eventually.h"
#include "support/temp_home.h"

namespace addon_test {

namespace fs = std::filesystem;

inline const fs::path fixtures = fs::path(SOURCE_DIR) / "tests" / "fixtures" / "tools";
inline const fs::path shipped_resources = fs::path(SOURCE_DIR) / "resources";

class ResourcePlatform : public host::Platform {
 public:
  fs::path folder;
  std::optional<std::string> pick_folder(const std::string&, const fs::path&) override {
    return std::nullopt;
  }
  std::optional<std::string> pick_open_file(const host::FileFilter&, const fs::path&) override {
    return std::nullopt;
  }
  std::vector<std::string> pick_open_files(const host::FileFilter&, const fs::path&) override {
    return {};
  }
  std::optional<std::string> pick_save_path(const std::string&, const host::FileFilter&,
                                            const fs::path&) override {
    return std::nullopt;
  }
  void reveal_in_file_manager(const fs::path&) override {}
  void open_with_default_handler(const std::string&) override {}
  void open_in_terminal(const fs::path&) override {}
  fs::path resource_folder() override { return folder; }
};

using home_test::read_text;
using home_test::write_text;

// Whether a live process has `text` in its command line (a dead one that is not reaped yet shows
// none).
inline bool process_running_with(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (read_text(entry.path() / "cmdline").find(text) != std::string::npos) return true;
  }
  return false;
}

// A fresh home (see temp_home.h) with a resource folder that the platform hands out.
class AddonTest : public home_test::TempHome {
 protected:
  fs::path resources;
  ResourcePlatform platform;

  void SetUp() override {
    TempHome::SetUp();
    resources = root / "resources";
    fs::create_directories(resources);
    platform.folder = resources;
    host::set_platform(platform);
  }

  fs::path addon_home() const { return data / "Corvessa"; }

  // Whether a process started from this test's add-on home is still there.
  bool addon_tool_running() const { return process_running_with(addon_home().string()); }
  fs::path stems_root() const { return music / "Corvessa Stems"; }

  // venv/bin/python as a link to the system's Python: the installed stem separation add-on.
  void install_stems_python() const { link_python(addon_home() / "venv" / "bin" / "python"); }
  void install_voice_python() const { link_python(addon_home() / "voice-venv" / "bin" / "python"); }

  // The fixture tool (or a shipped script) under the name the host looks for.
  void use_script(const fs::path& source, const std::string& as) const {
    fs::create_symlink(source, resources / as);
  }

  // The installed add-on whose separation script holds each run until the file named by its
  // input exists.
  void install_gated_separator() const {
    install_stems_python();
    use_script(fixtures / "gated.py", "separate.py");
    use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  }

 private:
  static void link_python(const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink("/usr/bin/python3", at);
  }
};

using host_test::eventually;
using host_test::failure_of;

}  // namespace addon_test
