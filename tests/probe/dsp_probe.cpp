// Runs one DSP routine natively on planar float32 audio read from stdin, so that the page tests
// can compare the WebAssembly build with the native one on the same samples.
//   dsp_probe tempo|key SAMPLE_RATE CHANNELS            -> JSON line
//   dsp_probe beats SAMPLE_RATE CHANNELS T0 PERIOD DRIFT -> JSON line
//   dsp_probe stretch SAMPLE_RATE CHANNELS RATE          -> planar float32 on stdout, from the
//                                                           whole-buffer stretch (all in memory)
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "analysis_api.h"
#include "wsola_reference.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string op = argv[1];
  const double rate_hz = std::atof(argv[2]);
  const auto channel_count = static_cast<size_t>(std::atoi(argv[3]));
  if (channel_count == 0) return 2;
  std::vector<float> samples;
  float buffer[4096];
  for (size_t got; (got = std::fread(buffer, sizeof(float), 4096, stdin)) > 0;)
    samples.insert(samples.end(), buffer, buffer + got);
  const size_t frame_count = samples.size() / channel_count;
  std::vector<const float*> channels;
  for (size_t c = 0; c < channel_count; ++c) channels.push_back(samples.data() + c * frame_count);

  if (op == "tempo") {
    double bpm = 0, first_beat = 0;
    if (dsp_analyze_tempo(channels.data(), channel_count, frame_count, rate_hz, &bpm,
                          &first_beat) == DSP_OK)
      std::printf("{\"bpm\":%.17g,\"firstBeat\":%.17g}\n", bpm, first_beat);
    else
      std::printf("null\n");
  } else if (op == "key") {
    int pitch_class = 0, minor = 0;
    if (dsp_detect_key(channels.data(), channel_count, frame_count, rate_hz, &pitch_class,
                       &minor) == DSP_OK)
      std::printf("{\"pc\":%d,\"mode\":\"%s\"}\n", pitch_class, minor ? "minor" : "major");
    else
      std::printf("null\n");
  } else if (op == "beats" && argc >= 7) {
    dsp_beat_path* path = dsp_beat_path_new();
    if (path == nullptr) return 1;
    dsp_follow_beats(channels.data(), channel_count, frame_count, rate_hz, std::atof(argv[4]),
                     std::atof(argv[5]), std::atof(argv[6]), path);
    std::printf("{\"first\":%d,\"times\":[", dsp_beat_path_first(path));
    for (size_t i = 0; i < dsp_beat_path_count(path); ++i)
      std::printf("%s%.17g", i ? "," : "", dsp_beat_path_times_seconds(path)[i]);
    std::printf("]}\n");
    dsp_beat_path_free(path);
  } else if (op == "stretch" && argc >= 5) {
    std::vector<std::vector<float>> input;
    for (const float* channel : channels) input.emplace_back(channel, channel + frame_count);
    for (const auto& output : reference::whole_buffer_stretch(input, std::atof(argv[4]), rate_hz))
      std::fwrite(output.data(), sizeof(float), output.size(), stdout);
  } else {
    return 2;
  }
  return 0;
}
