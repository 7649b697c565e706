// Integrated loudness and true peak of a 5-minute stereo mix at 44.1 kHz: ours against libebur128
// on the same signal (libebur128 gets it interleaved, as it wants it). Run by
// bench/loudness_wasm_bench.mjs, which describes the figures and sets the WebAssembly ones beside
// them; alone: ./build/bench/loudness_bench
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <vector>

#include "loudness_api.h"
#include "test_signals.h"

namespace {

constexpr unsigned kRate = 44100;

// Made on the first call and kept for the whole process, so the benchmarks share one signal, and a
// filtered run makes it only if it needs it.
const test_signals::Planar& mix() {
  static const test_signals::Planar planar = test_signals::program(kRate, 2, 300, 1);
  return planar;
}

const std::vector<float>& interleaved_mix() {
  static const std::vector<float> interleaved = [] {
    const test_signals::Planar& p = mix();
    std::vector<float> out(p.samples.size());
    // Planar to interleaved: sample i of channel c goes to i * 2 + c, so frame 3 of the right
    // channel lands at index 7.
    for (size_t i = 0; i < p.frame_count; ++i)
      for (size_t c = 0; c < 2; ++c) out[i * 2 + c] = p.channel(c)[i];
    return out;
  }();
  return interleaved;
}

void BM_MeasureLufs(benchmark::State& state) {
  // Fetched before the loop, so that making the signal stays out of the timing.
  const test_signals::Planar& p = mix();
  double lufs = 0;
  for (auto _ : state) {
    dsp_measure_lufs(p.samples.data(), 2, p.frame_count, kRate, &lufs);
    benchmark::DoNotOptimize(lufs);
  }
}

void BM_ReferenceLoudness(benchmark::State& state) {
  const std::vector<float>& x = interleaved_mix();
  for (auto _ : state) {
    // A state accumulates what it is fed, so each pass needs a new one; reusing it would measure
    // an ever longer programme. Its creation and release are therefore timed too.
    ebur128_state* s = ebur128_init(2, kRate, EBUR128_MODE_I);
    // The library counts frames, not samples, hence half the vector's size.
    ebur128_add_frames_float(s, x.data(), x.size() / 2);
    double lufs = 0;
    ebur128_loudness_global(s, &lufs);
    benchmark::DoNotOptimize(lufs);
    ebur128_destroy(&s);
  }
}

void BM_TruePeak(benchmark::State& state) {
  const test_signals::Planar& p = mix();
  double peak = 0;
  for (auto _ : state) {
    // One call covers both channels and gives a single peak; the rate is not passed.
    dsp_true_peak(p.samples.data(), 2, p.frame_count, &peak);
    benchmark::DoNotOptimize(peak);
  }
}

void BM_ReferenceTruePeak(benchmark::State& state) {
  const std::vector<float>& x = interleaved_mix();
  for (auto _ : state) {
    ebur128_state* s = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(s, x.data(), x.size() / 2);
    double left = 0, right = 0;
    ebur128_true_peak(s, 0, &left);
    ebur128_true_peak(s, 1, &right);
    // The sum is no peak of the mix; it just keeps both channels' results in use.
    benchmark::DoNotOptimize(left + right);
    ebur128_destroy(&s);
  }
}

BENCHMARK(BM_MeasureLufs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLoudness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTruePeak)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
