// Audio files as users own them that once ended the program or played wrong: streams whose
// channels or rate change midway, paths that are no files, and small files that decode to hours.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "files/audio_decoder.h"
#include "files/decoded_audio.h"
#include "files/decoding_handover.h"
#include "files/descriptor.h"
#include "files/pcm_store.h"
#include "support/ffmpeg_files.h"
#include "support/file_tree.h"
#include "support/float_wav.h"

namespace files {
namespace {

using namespace testing_support;
using ffmpeg_files::ffmpeg;
using ffmpeg_files::joined;
using ffmpeg_files::tone;
using float_wav_test::float_wav;

using OddAudioFiles = FileTree;

constexpr int RATE = 44100;

struct Decoded {
  size_t frames = 0;
  std::vector<std::vector<float>> channels;
};

// The whole decoding of `path` at `RATE`, taken in pieces as the page takes them: asked again
// for the whole decoding when the file's length was not the one it states.
Decoded decoded(const std::string& path, bool whole = false) {
  const host::Json answer = decode_audio(path, RATE, whole);
  Decoded result;
  result.frames = answer.at("frames");
  result.channels.resize(answer.at("channels").get<size_t>());
  constexpr size_t PIECE = 1 << 16;
  for (size_t start = 0; start < result.frames; start += PIECE) {
    const size_t count = std::min(PIECE, result.frames - start);
    host::Bytes piece;
    try {
      piece = decoded_audio_piece(answer.at("id"), start, count);
    } catch (const host::CommandError& error) {
      decoded_audio_drop(answer.at("id"));
      if (whole || error.what() != std::string(DECODED_LENGTH_DIFFERS)) throw;
      return decoded(path, true);
    }
    for (size_t c = 0; c < result.channels.size(); ++c) {
      const auto* floats = reinterpret_cast<const float*>(piece.data()) + c * count;
      result.channels[c].insert(result.channels[c].end(), floats, floats + count);
    }
  }
  return result;
}

// The frequency of a tone between two seconds of a channel, by its upward zero crossings.
double frequency_between(const std::vector<float>& samples, double from, double to) {
  int crossings = 0;
  for (auto i = static_cast<size_t>(from * RATE) + 1; i < static_cast<size_t>(to * RATE); ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings / (to - from);
}

TEST_F(OddAudioFiles, StreamsThatChangeChannelsOrRateMidwayComeOutAtTheFirstLayoutAndRate) {
  struct Part {
    int hz, rate, channels;
  };
  struct Case {
    std::string name, codec;
    Part first, second;
  };
  const double SECONDS = 3;
  const Case cases[] = {
      {"stereo then mono.mp3", "libmp3lame", {440, RATE, 2}, {660, RATE, 1}},
      {"stereo then mono.ogg", "libvorbis", {440, RATE, 2}, {660, RATE, 1}},
      {"rate halved.ogg", "libvorbis", {440, RATE, 2}, {660, RATE / 2, 2}},
      {"mono then stereo at another rate.ogg", "libvorbis", {440, RATE, 1}, {660, 48000, 2}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string extension = each.name.substr(each.name.rfind('.'));
    const std::string a = at("a" + extension), b = at("b" + extension);
    tone(a, SECONDS, each.first.hz, each.first.rate, each.first.channels, each.codec);
    tone(b, SECONDS, each.second.hz, each.second.rate, each.second.channels, each.codec);
    joined(at(each.name), {a, b});

    const Decoded audio = decoded(at(each.name));
    ASSERT_EQ(audio.channels.size(), static_cast<size_t>(each.first.channels));
    EXPECT_NEAR(audio.frames / double(RATE), 2 * SECONDS, 0.1);
    for (const auto& channel : audio.channels) {
      EXPECT_NEAR(frequency_between(channel, 0.5, 2.5), each.first.hz, 5);
      EXPECT_NEAR(frequency_between(channel, 3.5, 5.5), each.second.hz, 5);
    }
  }
}

TEST_F(OddAudioFiles, WhatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(at("pipe.mp3").c_str(), 0600), 0);
  // A writer that gives the pipe a few bytes and an end, for a decoder that does open it.
  std::thread writer([&] { std::ofstream(at("pipe.mp3")) << "ID3 and nothing after"; });
  fs::create_symlink("/dev/null", at("device.wav"));
  for (const std::string name : {"pipe.mp3", "device.wav"})
    EXPECT_EQ(failure_of([&] { decode_audio(at(name), RATE); }),
              "Could not decode " + name + ": not a regular file");
  EXPECT_EQ(failure_of([&] { decode_audio("/dev/null", RATE); }),
            "Could not decode null: not a regular file");
  // Lets the writer go when nothing opened the pipe.
  const Descriptor reader(::open(at("pipe.mp3").c_str(), O_RDONLY | O_NONBLOCK));
  writer.join();
}

TEST_F(OddAudioFiles, AFileThatStatesNoLengthStopsAsSoonAsItPassesWhatFits) {
  // Three hours of silence through a pipe: a FLAC that states no length, a few dozen kilobytes.
  ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=stereo", "-t", "10800", "-c:a", "flac",
          "-compression_level", "0", "-frame_size", "65535", "-f", "flac", "pipe:1"},
         at("set.flac"));
  const int rate = 3000;
  const std::uint64_t fits = 600 * rate;  // ten minutes
  std::vector<std::uint64_t> asked;
  std::uint64_t made = 0;
  AudioDecoder decoder({at("set.flac"), nullptr, "set.flac"}, rate);
  const std::string failure = failure_of([&] {
    decoder.decode([&](const float* const*, size_t frames) { made += frames; },
                   [&](size_t, std::uint64_t frames) {
                     asked.push_back(frames);
                     if (frames > fits) throw host::CommandError("too long");
                   });
  });
  EXPECT_EQ(failure, "too long");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), 0u) << "the file states no length";
  EXPECT_LT(made, fits + 2 * PcmStore::BLOCK_FRAMES) << "decoding went on past what fits";
}

TEST_F(OddAudioFiles, RatesNoAudioFileUsesAreRefusedBeforeDecoding) {
  for (const std::uint32_t claimed : {1000000000u, 1u}) {
    host::Bytes wav = float_wav(std::vector<float>(44000, 0.25f));
    std::memcpy(&wav[24], &claimed, 4);
    const std::uint32_t byte_rate = claimed * 8;
    std::memcpy(&wav[28], &byte_rate, 4);
    write("claims.wav", {wav.begin(), wav.end()});
    EXPECT_EQ(failure_of([&] { decode_audio(at("claims.wav"), RATE); }),
              "Could not decode claims.wav: its sample rate is not supported")
        << claimed << " Hz";
  }
}

}  // namespace
}  // namespace files
