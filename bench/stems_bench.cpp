// The stems commands on real files: stems_lookup with a 10,000-entry index (about 2.6 MB) against a
// plain read and JSON parse of the same file; and addons_remove of a 50,000-file add-on tree (500
// folders of 100 files of 300 bytes) against `du -sb` followed by `rm -rf` on the same tree, the
// tree made anew, outside the timing, for each of 5 runs. Both sides of the removal pay the
// kernel's cost of the 50,000 stats and unlinks, and the ratio of single runs of the pair scatters;
// take the median of several runs of the pair alone:
//   ./build/bench/stems_bench --benchmark_filter='AddonsRemove|DuThenRmRf'
// And the digest that stems_separate takes of each song: `sha1_hex` of 100 MiB (a 5-minute
// stereo song as the page sends it is 106 MB) against OpenSSL's SHA-1 of the same bytes, which
// uses the processor's SHA instructions where it has them:
//   ./build/bench/stems_bench --benchmark_filter=Sha1
// Everything:
//   ./build/bench/stems_bench
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "addons/addon_removal.h"
#include "host/command.h"
#include "stems/sha1.h"
#include "stems/stems_index.h"

namespace {

namespace fs = std::filesystem;

// A private home whose data home holds the add-on home; the music folder is "Music" under it.
const fs::path& bench_home() {
  static const fs::path home = [] {
    const fs::path folder =
        fs::temp_directory_path() / ("stems-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "data");
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::temp_directory_path() / ("stems-bench-" + std::to_string(::getpid())),
                     ignored);
    });
    return folder;
  }();
  return home;
}

fs::path addon_home() { return bench_home() / "data" / "Corvessa"; }

std::string digest_of(int n) {
  std::string digest = std::to_string(n);
  return std::string(40 - digest.size(), '0') + digest;
}

// 10,000 four-stem entries; the one looked up (the last) has its stems on disk.
const std::string& large_index() {
  static const std::string looked_up = [] {
    host::Json index = host::Json::object();
    for (int n = 0; n < 10000; ++n)
      index[digest_of(n) + "-4"] = {{"folder", (bench_home() / "Music" / "Corvessa Stems" /
                                                ("Song " + std::to_string(n) + " (4 stems)"))
                                                   .string()},
                                    {"stems", {"drums", "bass", "other", "vocals"}},
                                    {"ext", "wav"}};
    const fs::path found = bench_home() / "Music" / "Corvessa Stems" / "Song 9999 (4 stems)";
    fs::create_directories(found);
    for (const char* stem : {"drums", "bass", "other", "vocals"})
      std::ofstream(found / (std::string(stem) + ".wav")) << "RIFF";
    fs::create_directories(addon_home());
    std::ofstream(addon_home() / "stems-index.json", std::ios::binary) << index.dump(2);
    return digest_of(9999);
  }();
  return looked_up;
}

void StemsLookup(benchmark::State& state) {
  const std::string& digest = large_index();
  for (auto _ : state) {
    const host::Json job = stems::lookup_separation(digest, "4", "Song 9999", "wav");
    if (!job.is_object()) state.SkipWithError("the entry was not found");
  }
}
BENCHMARK(StemsLookup)->Unit(benchmark::kMillisecond);

void PlainReadAndParse(benchmark::State& state) {
  large_index();
  for (auto _ : state) {
    std::ifstream file(addon_home() / "stems-index.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    benchmark::DoNotOptimize(host::Json::parse(text.str()));
  }
}
BENCHMARK(PlainReadAndParse)->Unit(benchmark::kMillisecond);

// 500 folders of 100 files (a few hundred bytes each) in venv, the way a Python environment
// spreads out.
void make_addon_tree() {
  const std::string content(300, 'x');
  for (int folder = 0; folder < 500; ++folder) {
    const fs::path dir = addon_home() / "venv" / "lib" / ("package" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < 100; ++file)
      std::ofstream(dir / ("module" + std::to_string(file) + ".py")) << content;
  }
}

void AddonsRemove(benchmark::State& state) {
  bench_home();
  for (auto _ : state) {
    state.PauseTiming();
    make_addon_tree();
    state.ResumeTiming();
    benchmark::DoNotOptimize(addons::addons_remove());
  }
}
BENCHMARK(AddonsRemove)->Unit(benchmark::kMillisecond)->Iterations(5);

void DuThenRmRf(benchmark::State& state) {
  bench_home();
  const std::string command = "du -sb '" + (addon_home() / "venv").string() +
                              "' >/dev/null && rm -rf '" + (addon_home() / "venv").string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    make_addon_tree();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("du or rm failed");
  }
}
BENCHMARK(DuThenRmRf)->Unit(benchmark::kMillisecond)->Iterations(5);

const host::Bytes& hundred_mebibytes() {
  static const host::Bytes bytes = [] {
    host::Bytes made(100 << 20);
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return made;
  }();
  return bytes;
}

void Sha1OfASong(benchmark::State& state) {
  const host::Bytes& bytes = hundred_mebibytes();
  for (auto _ : state) benchmark::DoNotOptimize(stems::sha1_hex(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Sha1OfASong)->Unit(benchmark::kMillisecond);

void Sha1Reference(benchmark::State& state) {
  const host::Bytes& bytes = hundred_mebibytes();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1)
      state.SkipWithError("no digest");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Sha1Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
