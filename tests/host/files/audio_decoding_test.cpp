// The host's own decoding for the page: files and bytes to float PCM with GStreamer, the pieces
// the page takes, failures that end one file's decoding alone, and the too-long check.
#include <cmath>
#include <cstring>

#include "files/audio_decoder.h"
#include "files/decoded_audio.h"
#include "files/held_decodings.h"
#include "files/pcm_store.h"
#include "support/file_tree.h"
#include "support/float_wav.h"

namespace files {
namespace {

using namespace testing_support;
using float_wav_test::float_wav;
using host_test::failure_of;

using AudioDecoding = FileTree;

constexpr int RATE = 44100;

// Stereo at 44.1 kHz: a ramp on the left, its negation on the right, `frames` long.
std::vector<float> ramp(size_t frames) {
  std::vector<float> interleaved(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
    interleaved[2 * i + 1] = -interleaved[2 * i];
  }
  return interleaved;
}

std::string text_of(const host::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The planar floats of a piece.
std::vector<float> floats_of(const host::Bytes& bytes) {
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

// A decoding is held under its id until its last frame has been taken. Pieces may come out of
// order, and memory is given back block by block on the way.
TEST_F(AudioDecoding, AnswersTheFileInPiecesInAnyOrderAndThenLetsItGo) {
  // One and a half blocks and a few frames more, so the audio crosses a block's edge and ends
  // inside a block.
  const size_t frames = 3 * PcmStore::BLOCK_FRAMES / 2 + 17;
  const std::vector<float> audio = ramp(frames);
  write("song.wav", text_of(float_wav(audio)));

  const host::Json answer = decode_audio(at("song.wav"), RATE);
  EXPECT_EQ(answer.at("channels"), 2);
  EXPECT_EQ(answer.at("frames"), frames);
  EXPECT_EQ(answer.at("sampleRate"), RATE);
  const std::string id = answer.at("id");

  const size_t piece = 100000;
  std::vector<size_t> starts;
  for (size_t start = 0; start < frames; start += piece) starts.push_back(start);
  // The second piece is asked for before the first, so the order of the calls is not that of the
  // audio.
  std::swap(starts[0], starts[1]);
  for (const size_t start : starts) {
    const std::vector<float> got = floats_of(decoded_audio_piece(id, start, piece));
    // The last piece is shorter, as it stops at the end of the audio.
    const size_t count = std::min(piece, frames - start);
    ASSERT_EQ(got.size(), 2 * count);
    // Checks a sample of the frames. The source alternates left and right, while a piece holds all
    // its left values first and then all its right ones, so the right value of frame i is at
    // `count + i`.
    for (size_t i = 0; i < count; i += 997) {
      ASSERT_EQ(got[i], audio[2 * (start + i)]) << start + i;
      ASSERT_EQ(got[count + i], audio[2 * (start + i) + 1]) << start + i;
    }
    if (start == 2 * piece) {
      // The first block is wholly taken by now, and its memory given back.
      EXPECT_EQ(failure_of([&] { decoded_audio_piece(id, 0, piece); }),
                "That part of the decoded audio is gone");
    }
  }
  // With every frame taken the whole decoding is gone, which has a different message from a single
  // part that is gone.
  EXPECT_EQ(failure_of([&] { decoded_audio_piece(id, 0, piece); }), "The decoded audio is gone");
}

// One second at 44100 Hz is asked for at 48000 Hz, so about 48000 frames come back. The resampler
// may add or lose a few at the ends, hence the tolerance.
TEST_F(AudioDecoding, DeliversTheAskedRateAndDecodesBytesAsFiles) {
  const host::Bytes wav = float_wav(ramp(RATE));
  host::Request request{"decode_audio_bytes", wav, {{"name", "drop%20one.wav"}, {"rate", "48000"}}};
  const host::Json answer = decode_audio_bytes(request);
  EXPECT_EQ(answer.at("sampleRate"), 48000);
  EXPECT_NEAR(answer.at("frames").get<double>(), 48000, 4);
  // Dropping releases a decoding that has not been collected, and its id stops working at once.
  decoded_audio_drop(answer.at("id"));
  EXPECT_EQ(failure_of([&] { decoded_audio_piece(answer.at("id"), 0, 1); }),
            "The decoded audio is gone");
}

// Each failure is followed by a good file, which shows that a failed decoding leaves nothing
// behind that spoils the next.
TEST_F(AudioDecoding, AFileNoDecoderTakesFailsAloneAndTheNextOneDecodes) {
  write("empty.mp3", "");
  write("text.mp3", "not audio at all, only words\n");
  std::string wav = text_of(float_wav(ramp(RATE)));
  write("cut.wav", wav.substr(0, 44));  // a header and no samples
  write("good.wav", wav);
  for (const std::string name : {"empty.mp3", "text.mp3", "cut.wav", "missing.ogg"}) {
    const std::string failure = failure_of([&] { decode_audio(at(name), RATE); });
    // Only the beginning is compared, since the reason after the colon depends on the file and the
    // decoder.
    EXPECT_EQ(failure.rfind("Could not decode " + name + ": ", 0), 0u) << failure;
    EXPECT_EQ(decode_audio(at("good.wav"), RATE).at("frames"), RATE) << "after " << name;
  }
  host::Request no_bytes{
      "decode_audio_bytes", host::Bytes{}, {{"name", "x.wav"}, {"rate", "44100"}}};
  EXPECT_EQ(failure_of([&] { decode_audio_bytes(no_bytes); }),
            "Could not decode x.wav: the file is empty");
  // The rate has to be a positive whole JSON number: zero, a string and a fraction are each
  // refused.
  for (const host::Json& rate : {host::Json(0), host::Json("44100"), host::Json(44100.5)})
    EXPECT_EQ(failure_of([&] { decode_audio(at("good.wav"), rate); }),
              "Could not decode good.wav: no sample rate given");
}

// The second callback gets the channels and the estimated length before any samples are delivered.
// Throwing from it stops the decoding, and its exception reaches the caller of `decode`.
TEST_F(AudioDecoding, TellsTheLengthBeforeDecodingAllOfItAndStopsWhenToldTo) {
  write("long.wav", text_of(float_wav(ramp(60 * RATE))));
  size_t channels = 0;
  std::uint64_t estimate = 0;
  std::uint64_t made = 0;
  const std::string failure = failure_of([&] {
    AudioDecoder({at("long.wav"), nullptr, "long.wav"}, RATE)
        .decode([&](const float* const*, size_t frames) { made += frames; },
                [&](size_t count, std::uint64_t frames) {
                  channels = count;
                  estimate = frames;
                  throw host::CommandError("too long");
                });
  });
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(failure, "too long");
  EXPECT_EQ(channels, 2u);
  // The length is an estimate at this point, so it may be off by a hundredth of a second, or 441
  // frames.
  EXPECT_NEAR(static_cast<double>(estimate), 60.0 * RATE, RATE / 100.0);
}

// The time is passed in, so the test does not have to wait: 50 seconds after the end the audio is
// still held, and after more than a minute it is released.
TEST_F(AudioDecoding, ADecodingThePageNeverCollectsGoesAMinuteAfterItsEnd) {
  const host::Bytes wav = float_wav(ramp(RATE));
  host::Request request{"decode_audio_bytes", wav, {{"name", "a.wav"}, {"rate", "44100"}}};
  const std::string id = decode_audio_bytes(request).at("id");
  const auto ended = std::chrono::steady_clock::now();
  release_uncollected_decodings(ended + std::chrono::seconds(50));
  EXPECT_EQ(decoded_audio_piece(id, 0, 10).size(), 2 * 10 * sizeof(float)) << "kept for now";
  release_uncollected_decodings(std::chrono::steady_clock::now() + std::chrono::seconds(61));
  EXPECT_EQ(failure_of([&] { decoded_audio_piece(id, 10, 10); }), "The decoded audio is gone");
}

// The held audio takes 10 * 44100 * 2 * 4 = 3528000 bytes, and the page will need as much again
// for its copy. Opening the next file thus needs 1000000 + 3528000 bytes: half the copy's size on
// top of `needed` is too little, slightly more than all of it is enough.
TEST_F(AudioDecoding, TheTooLongCheckCountsWhatHeldDecodingsWillStillNeed) {
  const host::Bytes wav = float_wav(ramp(10 * RATE));
  host::Request request{"decode_audio_bytes", wav, {{"name", "a.wav"}, {"rate", "44100"}}};
  // Held whole and not yet taken: the page's working copy of it is still to come.
  const double held_pcm = 10.0 * RATE * 2 * sizeof(float);
  const std::string id = decode_audio_bytes(request).at("id");
  const double needed = 1e6;
  EXPECT_EQ(failure_of([&] { check_fits("b.mp3", 60, needed, needed + held_pcm / 2); }),
            "b.mp3 is too long to open here: 1 min of audio need about 0.0 GB");
  EXPECT_NO_THROW(check_fits("b.mp3", 60, needed, needed + held_pcm * 1.01));
  decoded_audio_drop(id);
  // The same numbers that were refused above now fit, because the dropped decoding no longer
  // counts.
  EXPECT_NO_THROW(check_fits("b.mp3", 60, needed, needed + held_pcm / 2));
}

// The minutes are rounded to whole ones and the memory to a tenth of a gigabyte: 10830 seconds are
// 180.5 minutes and read as 181, and 3.82e9 bytes read as 3.8 GB. Length alone is no reason to
// refuse, as two hours pass when the memory is there.
TEST(TooLong, NamesTheFileItsMinutesAndTheMemoryItNeeds) {
  EXPECT_NO_THROW(check_fits("set.mp3", 7200, 5.5e9, 6e9));
  EXPECT_EQ(failure_of([] { check_fits("set.mp3", 10830, 3.82e9, 1e9); }),
            "set.mp3 is too long to open here: 181 min of audio need about 3.8 GB");
}

}  // namespace
}  // namespace files
