// The first call and later calls of the stretch, the tempo analysis and the loudness measurement,
// natively, on the material of the WebAssembly figures: the first call, then the mean of the next
// 5, in a fresh process. Each call allocates its result, as the page's calls do. Run by
// bench/cold_warm.mjs (which describes the figures), each function in a process of its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis_api.h"
#include "loudness_api.h"
#include "stretch_signal.h"
#include "test_signals.h"
#include "wsola.h"

namespace {

constexpr double STRETCH_RATE = 1.05;

const bench::Stereo& song() {
  static const bench::Stereo stereo = bench::four_minute_stereo();
  return stereo;
}

const test_signals::Planar& mix() {
  static const test_signals::Planar planar = test_signals::program(bench::RATE_HZ, 2, 300, 1);
  return planar;
}

void stretch() {
  const bench::Stereo& s = song();
  const size_t out_count = dsp::wsola_output_frame_count(s.left.size(), STRETCH_RATE);
  std::vector<float> left(out_count), right(out_count);
  const float* in[] = {s.left.data(), s.right.data()};
  float* out[] = {left.data(), right.data()};
  dsp::wsola_stretch(in, 2, s.left.size(), STRETCH_RATE, bench::RATE_HZ, out);
  benchmark::DoNotOptimize(left.data());
}

void tempo() {
  const bench::Stereo& s = song();
  const float* in[] = {s.left.data(), s.right.data()};
  double bpm = 0, first_beat = 0;
  dsp_analyze_tempo(in, 2, s.left.size(), bench::RATE_HZ, &bpm, &first_beat);
  benchmark::DoNotOptimize(bpm);
}

void loudness() {
  const test_signals::Planar& p = mix();
  double lufs = 0;
  dsp_measure_lufs(p.samples.data(), 2, p.frame_count, bench::RATE_HZ, &lufs);
  benchmark::DoNotOptimize(lufs);
}

// The material is made before the clock runs.
void first_call(benchmark::State& state, void (*call)()) {
  song();
  mix();
  for (auto _ : state) call();
}

void later_calls(benchmark::State& state, void (*call)()) {
  for (auto _ : state) call();
}

}  // namespace

BENCHMARK_CAPTURE(first_call, stretch, stretch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(later_calls, stretch, stretch)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(first_call, tempo, tempo)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(later_calls, tempo, tempo)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(first_call, loudness, loudness)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(later_calls, loudness, loudness)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
