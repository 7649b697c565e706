// Time-stretch, natively: WSOLA against SoundTouch and Rubber Band on 4 minutes of stereo at
// 44.1 kHz (bench/stretch_signal.h: a groove loop on the left, clicks under held chords on the
// right, 124 BPM) at rates 0.90, 1.05 and 1.25, all in one run. Times are per stretch of the whole
// signal; the ratios of the run are printed at the end.
// SoundTouch is set to our frame: sequence 46 ms (N = 2048), seek window 23 ms (±N/4), overlap
// 23 ms (N/2), quick seek on. Rubber Band: offline, default (faster) engine, time ratio 1 / rate.
// wsola_30_minutes is one stretch at 1.05 of a 30-minute stereo song (the material repeated), its
// result allocated and zero-filled by the call as std::vector does, as the page's is: the native
// reference of bench/long_stretch.mjs.
// On a shared machine the times move by up to ±30 % with its load; compare the ratios of one run.
//   ./build/bench/stretch_bench
#include <SoundTouch.h>
#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stretch_signal.h"
#include "wsola.h"

namespace {

const bench::Stereo& material() {
  static const bench::Stereo stereo = bench::four_minute_stereo();
  return stereo;
}

double rate_of(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100; }

void wsola(benchmark::State& state) {
  const auto& s = material();
  const double rate = rate_of(state);
  const size_t out_count = dsp::wsola_output_frame_count(s.left.size(), rate);
  std::vector<float> left(out_count), right(out_count);
  const float* in[] = {s.left.data(), s.right.data()};
  float* out[] = {left.data(), right.data()};
  for (auto _ : state) {
    dsp::wsola_stretch(in, 2, s.left.size(), rate, bench::RATE_HZ, out);
    benchmark::DoNotOptimize(left.data());
  }
}

void wsola_30_minutes(benchmark::State& state) {
  const bench::Stereo s = bench::repeated_stereo(30 * 60);
  const double rate = rate_of(state);
  const float* in[] = {s.left.data(), s.right.data()};
  for (auto _ : state) {
    const size_t out_count = dsp::wsola_output_frame_count(s.left.size(), rate);
    std::vector<float> left(out_count), right(out_count);
    float* out[] = {left.data(), right.data()};
    dsp::wsola_stretch(in, 2, s.left.size(), rate, bench::RATE_HZ, out);
    benchmark::DoNotOptimize(left.data());
  }
}

void sound_touch(benchmark::State& state) {
  const auto& s = material();
  const double rate = rate_of(state);
  std::vector<float> interleaved(2 * s.left.size());
  for (size_t i = 0; i < s.left.size(); ++i) {
    interleaved[2 * i] = s.left[i];
    interleaved[2 * i + 1] = s.right[i];
  }
  const size_t frame = dsp::wsola_frame_sample_count(bench::RATE_HZ);
  const double frame_ms = 1000.0 * static_cast<double>(frame) / bench::RATE_HZ;
  std::vector<float> out(2 * 8192);
  for (auto _ : state) {
    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(bench::RATE_HZ));
    st.setChannels(2);
    st.setTempo(rate);
    st.setSetting(SETTING_SEQUENCE_MS, static_cast<int>(frame_ms + 0.5));        // frame N
    st.setSetting(SETTING_SEEKWINDOW_MS, static_cast<int>(frame_ms / 2 + 0.5));  // ±N/4
    st.setSetting(SETTING_OVERLAP_MS, static_cast<int>(frame_ms / 2 + 0.5));     // N/2
    st.setSetting(SETTING_USE_QUICKSEEK, 1);
    size_t received = 0;
    for (size_t at = 0; at < s.left.size(); at += 4096) {
      const auto count = static_cast<unsigned>(std::min<size_t>(4096, s.left.size() - at));
      st.putSamples(interleaved.data() + 2 * at, count);
      while (unsigned got = st.receiveSamples(out.data(), 8192)) received += got;
    }
    st.flush();
    while (unsigned got = st.receiveSamples(out.data(), 8192)) received += got;
    benchmark::DoNotOptimize(received);
  }
}

void rubberband(benchmark::State& state) {
  const auto& s = material();
  const double rate = rate_of(state);
  const float* in[] = {s.left.data(), s.right.data()};
  std::vector<float> left(8192), right(8192);
  float* out[] = {left.data(), right.data()};
  for (auto _ : state) {
    RubberBand::RubberBandStretcher rb(static_cast<size_t>(bench::RATE_HZ), 2,
                                       RubberBand::RubberBandStretcher::OptionProcessOffline,
                                       1.0 / rate);
    rb.setExpectedInputDuration(s.left.size());
    rb.study(in, s.left.size(), true);
    size_t received = 0;
    for (size_t at = 0; at < s.left.size(); at += 8192) {
      const size_t count = std::min<size_t>(8192, s.left.size() - at);
      const float* chunk[] = {s.left.data() + at, s.right.data() + at};
      rb.process(chunk, count, at + count == s.left.size());
      while (rb.available() > 0)
        received += rb.retrieve(out, std::min<size_t>(8192, static_cast<size_t>(rb.available())));
    }
    while (rb.available() > 0)
      received += rb.retrieve(out, std::min<size_t>(8192, static_cast<size_t>(rb.available())));
    benchmark::DoNotOptimize(received);
  }
}

// Keeps each run's time per iteration to print the ratios once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    std::printf(
        "\nrate   wsola s  soundtouch s  rubberband s  wsola/soundtouch  wsola/rubberband\n");
    for (const int rate : {90, 105, 125}) {
      const auto get = [&](const char* engine) {
        const auto found = seconds_.find(std::string(engine) + "/" + std::to_string(rate) +
                                         "/iterations:" + (engine[0] == 'r' ? "1" : "3"));
        return found == seconds_.end() ? 0.0 : found->second;
      };
      const double w = get("wsola"), st = get("sound_touch"), rb = get("rubberband");
      if (w == 0) continue;
      std::printf("%.2f  %7.3f  %12.3f  %12.3f  %16.2f  %16.2f\n", rate / 100.0, w, st, rb,
                  st > 0 ? w / st : 0, rb > 0 ? w / rb : 0);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

BENCHMARK(wsola)->Arg(90)->Arg(105)->Arg(125)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(wsola_30_minutes)->Arg(105)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sound_touch)->Arg(90)->Arg(105)->Arg(125)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(rubberband)->Arg(90)->Arg(105)->Arg(125)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  material();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
