// Audio files made with the ffmpeg command for the decoder tests: tones in any container, and
// files joined or written through a pipe the way users' files come about.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ffmpeg_files {

// Runs ffmpeg quietly with `arguments`; its output goes to `output` when one is given (for
// "pipe:1"). Throws when it fails.
inline void ffmpeg(const std::vector<std::string>& arguments, const std::string& output = "") {
  std::vector<std::string> words = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("ffmpeg could not make " + words.back());
}

// `seconds` of a sine at `hz` with `channels` channels at `rate`, encoded by `codec`.
inline void tone(const std::string& path, double seconds, int hz, int rate, int channels,
                 const std::string& codec) {
  ffmpeg({"-f", "lavfi", "-i",
          "sine=f=" + std::to_string(hz) + ":r=" + std::to_string(rate) +
              ":d=" + std::to_string(seconds),
          "-ac", std::to_string(channels), "-c:a", codec, path});
}

// The files one after the other in one file, as `cat` joins them.
inline void joined(const std::string& path, const std::vector<std::string>& parts) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& part : parts) out << std::ifstream(part, std::ios::binary).rdbuf();
}

}  // namespace ffmpeg_files
