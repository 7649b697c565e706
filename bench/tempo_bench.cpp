// Tempo accuracy and time over 40 files of 30 s at 44.1 kHz: tempos 62, 70, 75.5, 84, 90, 97.3,
// 100, 108, 115, 120, 123.45, 128, 134, 140, 147.5, 156, 165, 174, 180 and 192 BPM, each as a click
// track and as a groove loop (kick, snare, hats, drone). Ours against aubio (the library, "default"
// method, window 1024, hop 512, tempo = 60 / median beat interval) and bpm-tools (the `bpm` command
// with its default 84–146 BPM range, fed raw 32-bit float mono from files written once to a
// temporary folder that is removed at the end; its time is mostly the wall time of one process per
// file). The time is for the whole set.
// Counters: acc1 = share within 4 % of the played tempo; acc2 = the same allowing the tempo to be a
// half, a third, double or triple of it. Our acc1 misses are mostly halved tempos (the preference
// for tempos near 120 BPM halves clicks above about 165 BPM, and grooves at 140, 156 and 174 BPM
// read as half time), which acc2 counts as right.
//   ./build/bench/tempo_bench
#include <aubio/aubio.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "signals.h"
#include "tempo.h"

namespace {

constexpr double RATE_HZ = 44100;
constexpr double SECONDS = 30;

struct Item {
  std::string name;
  double bpm;
  signals::Samples audio;
  std::string raw_path;  // the audio as raw float, for the command-line tool
};

std::vector<Item> make_set() {
  const double tempos[] = {62,     70,  75.5, 84,  90,    97.3, 100, 108, 115, 120,
                           123.45, 128, 134,  140, 147.5, 156,  165, 174, 180, 192};
  std::vector<Item> set;
  for (const double bpm : tempos) {
    const double offset = std::fmod(bpm * 0.0137, 0.5);
    set.push_back({"clicks " + std::to_string(bpm), bpm,
                   signals::click_track(bpm, offset, SECONDS, RATE_HZ), ""});
    set.push_back(
        {"groove " + std::to_string(bpm), bpm, signals::groove(bpm, offset, SECONDS, RATE_HZ), ""});
  }
  // The raw files (about 200 MB) are removed when the benchmark ends.
  static char folder[] = "/tmp/tempo-bench-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  for (size_t i = 0; i < set.size(); ++i) {
    set[i].raw_path = std::string(folder) + "/" + std::to_string(i) + ".raw";
    FILE* file = std::fopen(set[i].raw_path.c_str(), "wb");
    std::fwrite(set[i].audio.data(), sizeof(float), set[i].audio.size(), file);
    std::fclose(file);
  }
  return set;
}

const std::vector<Item>& tempo_set() {
  static const std::vector<Item> set = make_set();
  return set;
}

double ours(const Item& item) {
  const auto estimate = dsp::analyze_tempo(item.audio.data(), item.audio.size(), RATE_HZ);
  return estimate ? estimate->bpm : 0;
}

double aubio(const Item& item) {
  const uint_t window = 1024, hop = 512;
  aubio_tempo_t* tempo = new_aubio_tempo("default", window, hop, static_cast<uint_t>(RATE_HZ));
  fvec_t* in = new_fvec(hop);
  fvec_t* out = new_fvec(1);
  std::vector<double> beats;
  for (size_t at = 0; at + hop <= item.audio.size(); at += hop) {
    std::copy_n(item.audio.data() + at, hop, in->data);
    aubio_tempo_do(tempo, in, out);
    if (out->data[0] != 0) beats.push_back(aubio_tempo_get_last_s(tempo));
  }
  del_fvec(out);
  del_fvec(in);
  del_aubio_tempo(tempo);
  if (beats.size() < 2) return 0;
  std::vector<double> intervals;
  for (size_t i = 1; i < beats.size(); ++i) intervals.push_back(beats[i] - beats[i - 1]);
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  return 60.0 / intervals[intervals.size() / 2];
}

double bpm_tools(const Item& item) {
  const std::string command = "bpm < '" + item.raw_path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  double bpm = 0;
  if (pipe) {
    if (std::fscanf(pipe, "%lf", &bpm) != 1) bpm = 0;
    pclose(pipe);
  }
  return bpm;
}

bool within(double measured, double truth) { return std::fabs(measured / truth - 1) <= 0.04; }

void accuracy(benchmark::State& state, const std::function<double(const Item&)>& measure) {
  const auto& set = tempo_set();
  int exact = 0, octave = 0;
  for (auto _ : state) {
    exact = octave = 0;
    for (const Item& item : set) {
      const double bpm = measure(item);
      exact += within(bpm, item.bpm);
      octave += std::any_of(std::begin({1.0, 2.0, 3.0, 0.5, 1.0 / 3}),
                            std::end({1.0, 2.0, 3.0, 0.5, 1.0 / 3}),
                            [&](double factor) { return within(bpm, item.bpm * factor); });
    }
  }
  state.counters["acc1"] = static_cast<double>(exact) / static_cast<double>(set.size());
  state.counters["acc2"] = static_cast<double>(octave) / static_cast<double>(set.size());
  state.counters["files"] = static_cast<double>(set.size());
}

}  // namespace

BENCHMARK_CAPTURE(accuracy, ours, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(accuracy, aubio, aubio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(accuracy, bpm_tools, bpm_tools)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
