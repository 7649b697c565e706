// What the add-on tests share: a private home with XDG folders and a temporary folder, an add-on
// environment whose Python is the system's, and a platform whose resource folder is chosen.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/command.h"
#include "main/platform.h"

namespace addon_test {

namespace fs = std::filesystem;

inline const fs::path fixtures = fs::path(SOURCE_DIR) / "tests" / "fixtures" / "tools";
inline const fs::path shipped_resources = fs::path(SOURCE_DIR) / "resources";

class ResourcePlatform : public host::Platform {
 public:
  fs::path folder;
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> pick_open_file(const host::FileFilter&) override {
    return std::nullopt;
  }
  std::optional<std::string> pick_save_path(const std::string&, const host::FileFilter&) override {
    return std::nullopt;
  }
  void reveal_in_file_manager(const fs::path&) override {}
  void open_with_default_handler(const std::string&) override {}
  void open_in_terminal(const fs::path&) override {}
  fs::path resource_folder() override { return folder; }
};

inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fresh HOME with XDG config, data and music folders and its own TMPDIR, for one test.
class AddonTest : public ::testing::Test {
 protected:
  fs::path root, home, data, music, temp, resources;
  ResourcePlatform platform;

  void SetUp() override {
    for (const char* name : variables) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string pattern = (fs::temp_directory_path() / "addon-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    home = root / "home";
    data = home / "data";
    music = home / "Musik";
    temp = root / "tmp";
    resources = root / "resources";
    for (const auto& folder : {home, data, music, temp, resources}) fs::create_directories(folder);
    write_text(home / "config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    platform.folder = resources;
    host::set_platform(platform);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path addon_home() const { return data / "Corvessa"; }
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

  std::size_t files_in_temp() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp), {}));
  }

 private:
  static constexpr const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;

  static void link_python(const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink("/usr/bin/python3", at);
  }
};

// The message of the CommandError that the call throws, or "no failure".
template <typename Call>
std::string failure_of(Call call) {
  try {
    call();
  } catch (const host::CommandError& error) {
    return error.what();
  }
  return "no failure";
}

// Polls until the predicate holds; fails the test after a generous while.
template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 3000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace addon_test
