// The file commands on real files, warm page cache: scan_folder of a 10,000-file tree (100 artist
// folders, each with 80 songs in five formats, 20 other files and a hidden folder; 8,000 entries
// listed) against a plain recursive_directory_iterator walk that only counts regular files; and
// read_file of a 100 MiB file against a plain read into a buffer of the file's size. The scan's
// extra time over the bare listing is building the 8,000 JSON entries.
//   ./build/bench/files_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "files/reading.h"
#include "files/scan.h"

namespace {

namespace fs = std::filesystem;

// 100 artist folders of 100 files each: 80 songs in five formats and 20 other files, with one
// hidden folder per artist.
const fs::path& music_tree() {
  static const fs::path root = [] {
    const fs::path folder =
        fs::temp_directory_path() / ("files-bench-" + std::to_string(::getpid()));
    for (int artist = 0; artist < 100; ++artist) {
      const fs::path dir = folder / ("Artist " + std::to_string(artist)) / "Album";
      fs::create_directories(dir / ".thumbnails");
      static const char* extensions[] = {".mp3", ".flac", ".wav", ".m4a", ".ogg", ".jpg", ".txt"};
      for (int song = 0; song < 100; ++song) {
        const char* extension = song < 80 ? extensions[song % 5] : extensions[5 + song % 2];
        std::ofstream(dir / ("Track " + std::to_string(song) + extension)) << "x";
      }
    }
    return folder;
  }();
  return root;
}

const fs::path& large_file() {
  static const fs::path path = [] {
    const fs::path file =
        fs::temp_directory_path() / ("files-bench-" + std::to_string(::getpid()) + ".wav");
    std::vector<char> chunk(1 << 20, 'a');
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 100; ++i)
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return file;
  }();
  return path;
}

void ScanFolder(benchmark::State& state) {
  const std::string root = music_tree().string();
  std::size_t found = 0;
  for (auto _ : state) found = files::scan_folder(root).size();
  state.counters["songs"] = static_cast<double>(found);
}
BENCHMARK(ScanFolder)->Unit(benchmark::kMillisecond);

void PlainRecursiveListing(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(music_tree())) {
      entries += entry.symlink_status().type() == fs::file_type::regular;
    }
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(PlainRecursiveListing)->Unit(benchmark::kMillisecond);

void ReadFile(benchmark::State& state) {
  const std::string path = large_file().string();
  for (auto _ : state) benchmark::DoNotOptimize(files::read_file(path).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100 * (1 << 20));
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);

void PlainRead(benchmark::State& state) {
  const std::string path = large_file().string();
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t filled = 0;
    for (ssize_t got; (got = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0;)
      filled += got;
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100 * (1 << 20));
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ignored;
  fs::remove_all(music_tree(), ignored);
  fs::remove(large_file(), ignored);
  return 0;
}
