// The host's cost around the add-on tools. Start to first PROGRESS: from starting the process
// (fork, exec, the two close-on-exec pipes and the loop that waits on both) until the runner has
// read the tool's first PROGRESS line, with a tool that prints that line and exits at once: a
// /bin/sh script (the host's share; its CPU column is the host's CPU time) and `python3 -u -c`
// (what the add-on's interpreter adds). Whole run: start, read, wait and error output of the
// /bin/sh tool. Poll: one stems_job call, JSON text included, with 1,000 finished jobs in the
// table, to set against the page's 700 ms polling interval. Long line: a whole run of a /bin/sh
// tool whose one PROGRESS line is padded with blanks to 4, 8 and 16 MiB (the longest a tool may
// write), so that the time per byte shows whether reading a line grows with its length alone.
//   ./scripts/build && build/bench/tool_run_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "addons/tool_process.h"
#include "addons/tool_protocol.h"
#include "stems/separation_commands.h"
#include "stems/stem_job.h"

namespace {

namespace fs = std::filesystem;

// A tool that reports once and exits at once.
const fs::path& instant_tool() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / ("corvessa-bench-" + std::to_string(getpid()) + ".sh");
    std::ofstream(p) << "printf 'PROGRESS 1\\n'\n";
    std::atexit([] { fs::remove(instant_tool()); });
    return p;
  }();
  return path;
}

void time_to_first_progress(benchmark::State& state, const addons::ProcessCommand& command) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    addons::ToolProcess process(command, addons::ChildInput::inherit, addons::tool_stall_limit());
    bool seen = false;
    process.read_lines([&](std::string_view line) {
      if (!seen && addons::parse_tool_line(line)) {
        seen = true;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    });
    benchmark::DoNotOptimize(process.finish());
    if (!seen) state.SkipWithError("no PROGRESS line");
  }
}

// Fork, exec and pipes, with the smallest program that speaks.
void BM_StartToFirstProgress_Shell(benchmark::State& state) {
  time_to_first_progress(state, {"/bin/sh", {instant_tool().string()}});
}
BENCHMARK(BM_StartToFirstProgress_Shell)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with Python, as the add-on's tools run (interpreter start-up included).
void BM_StartToFirstProgress_Python(benchmark::State& state) {
  time_to_first_progress(state, {"/usr/bin/python3", {"-u", "-c", "print('PROGRESS 1')"}});
}
BENCHMARK(BM_StartToFirstProgress_Python)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole run of the instant tool: start, read, wait, collect the error output.
void BM_WholeRun_Shell(benchmark::State& state) {
  const addons::ProcessCommand command{"/bin/sh", {instant_tool().string()}};
  for (auto _ : state)
    benchmark::DoNotOptimize(addons::run_tool_process(command, [](const addons::ToolLine&) {}));
}
BENCHMARK(BM_WholeRun_Shell)->Unit(benchmark::kMicrosecond);

void BM_LongLine(benchmark::State& state) {
  const std::string padding = std::to_string(state.range(0) - 10);  // after "PROGRESS 1"
  const addons::ProcessCommand command{
      "/bin/sh",
      {"-c", "printf 'PROGRESS 1'; head -c " + padding + " /dev/zero | tr '\\0' ' '; echo"}};
  for (auto _ : state) {
    int lines = 0;
    addons::run_tool_process(command, [&](const addons::ToolLine&) { ++lines; });
    if (lines != 1) state.SkipWithError("the line did not arrive");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongLine)->Arg(4 << 20)->Arg(8 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// One `stems_job` poll, JSON text included, with 1,000 finished jobs in the table.
void BM_PollWithThousandFinishedJobs(benchmark::State& state) {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 1000; ++i) {
      stems::StemJob job =
          stems::new_stem_job("Song " + std::to_string(i), "4", "4 stems", "done", "wav");
      job.progress = 1;
      job.stems = {"drums", "bass", "other", "vocals"};
      job.folder = "/home/u/Music/Corvessa Stems/Song (4 stems)";
      job.files = std::map<std::string, std::string>{};
      for (const auto& stem : job.stems) (*job.files)[stem] = *job.folder + "/" + stem + ".wav";
      made.push_back(job.id);
      stems::jobs().add(std::make_shared<stems::SharedJob>(std::move(job)));
    }
    return made;
  }();
  std::size_t next = 0;
  for (auto _ : state) {
    const host::Json answer = stems::stems_job(ids[next]);
    benchmark::DoNotOptimize(answer.dump());
    next = (next + 389) % ids.size();
  }
}
BENCHMARK(BM_PollWithThousandFinishedJobs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
