// A fresh HOME for one test: XDG config, data and music folders, its own TMPDIR, and the
// environment as it was (the tool stall setting included) restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace home_test {

namespace fs = std::filesystem;

// Missing parent folders are made first, so a test can name a nested path straight away. An
// existing file is replaced.
inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, the same as an empty one.
inline std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class TempHome : public ::testing::Test {
 protected:
  fs::path root, home, data, music, temp;

  void SetUp() override {
    // Taken before the first setenv below. An unset variable is kept as nullopt, apart from one
    // set to an empty string, so TearDown can tell unsetting from restoring.
    for (const char* name : variables) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // mkdtemp writes the unique name into the string itself, so pattern is the real path
    // afterwards. This has to come before TMPDIR is set, because temp_directory_path follows
    // TMPDIR.
    std::string pattern = (fs::temp_directory_path() / "home-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    home = root / "home";
    data = home / "data";
    music = home / "Musik";
    temp = root / "tmp";
    for (const auto& folder : {home, data, music, temp}) fs::create_directories(folder);
    // $HOME stays literal in the file, for whoever reads it to expand.
    write_text(home / "config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The error code keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Counts direct entries, folders included, without descending into them.
  std::size_t files_in_temp() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp), {}));
  }

 private:
  static constexpr const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR",
                                              "SONAVELL_TOOL_STALL_SECONDS"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace home_test
