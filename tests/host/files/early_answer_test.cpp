// A file whose container counts its frames is answered with its length as soon as it is open,
// and the page takes its pieces while it decodes on: at any asked rate the length answered is
// the one delivered, and a file longer or shorter than it states says so, so that the page asks
// again for the whole decoding.
#include "files/decoded_audio.h"
#include "files/decoding_handover.h"
#include "support/eventually.h"
#include "support/ffmpeg_files.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;
using ffmpeg_files::joined;
using ffmpeg_files::tone;

using EarlyAnswer = FileTree;

// Takes every piece of the decoding in order; answers the failure of the first that fails, or
// "" when all came.
std::string take_all(const host::Json& answer) {
  const size_t frames = answer.at("frames");
  constexpr size_t PIECE = 40000;
  try {
    for (size_t start = 0; start < frames; start += PIECE) {
      const size_t count = std::min(PIECE, frames - start);
      const host::Bytes piece = decoded_audio_piece(answer.at("id"), start, count);
      if (piece.size() != count * answer.at("channels").get<size_t>() * sizeof(float))
        return "a short piece";
    }
  } catch (const host::CommandError& error) {
    return error.what();
  }
  return "";
}

TEST_F(EarlyAnswer, TheLengthAnsweredIsTheLengthDeliveredAtEveryRate) {
  tone(at("song.ogg"), 3, 440, 44100, 2, "libvorbis");
  tone(at("song.flac"), 3, 440, 44100, 2, "flac");
  tone(at("song.wav"), 3, 440, 44100, 2, "pcm_s16le");
  for (const std::string name : {"song.ogg", "song.flac", "song.wav"}) {
    for (const int rate : {44100, 48000, 22050, 96000}) {
      SCOPED_TRACE(name + " at " + std::to_string(rate));
      const host::Json answer = decode_audio(at(name), rate);
      EXPECT_NEAR(answer.at("frames").get<double>(), 3.0 * rate, 1);
      EXPECT_EQ(take_all(answer), "");
      EXPECT_EQ(failure_of([&] { decoded_audio_piece(answer.at("id"), 0, 1); }), DECODED_AUDIO_GONE)
          << "let go once all was taken";
    }
  }
}

TEST_F(EarlyAnswer, AFileLongerOrShorterThanItStatesSaysSoAndDecodesWhole) {
  tone(at("a.flac"), 3, 440, 44100, 2, "flac");
  tone(at("a.ogg"), 3, 440, 44100, 2, "libvorbis");
  tone(at("b.ogg"), 3, 660, 22050, 1, "libvorbis");
  joined(at("twice.flac"), {at("a.flac"), at("a.flac")});
  joined(at("chained.ogg"), {at("a.ogg"), at("b.ogg")});
  const std::string flac = contents(at("a.flac"));
  write("cut.flac", flac.substr(0, flac.size() / 3));
  struct Case {
    std::string name;
    double stated_seconds, min_seconds, max_seconds;
  };
  const Case cases[] = {
      {"twice.flac", 3, 5.9, 6.1},
      {"chained.ogg", 1.5, 5.9, 6.1},
      {"cut.flac", 3, 0.1, 2.0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const host::Json early = decode_audio(at(each.name), 44100);
    EXPECT_NEAR(early.at("frames").get<double>() / 44100, each.stated_seconds, 0.01);
    EXPECT_EQ(take_all(early), DECODED_LENGTH_DIFFERS);
    decoded_audio_drop(early.at("id"));

    const host::Json whole = decode_audio(at(each.name), 44100, true);
    const double seconds = whole.at("frames").get<double>() / 44100;
    EXPECT_GT(seconds, each.min_seconds);
    EXPECT_LT(seconds, each.max_seconds);
    EXPECT_EQ(take_all(whole), "");
  }
}

TEST(DecodingHandover, APieceWaitingForItsFramesFailsWhenThePageGoes) {
  DecodingHandover decoding(1, 100, 100);
  const std::vector<float> half(50, 0.5f);
  const float* planes[] = {half.data()};
  decoding.append(planes, 50);
  std::string failure;
  std::thread page([&] { failure = failure_of([&] { decoding.take(0, 60); }); });
  ASSERT_TRUE(host_test::eventually([&] { return decoding.waiting_pieces() == 1; }));
  decoding.let_go();
  page.join();
  EXPECT_EQ(failure, DECODED_AUDIO_GONE);
  EXPECT_EQ(failure_of([&] { decoding.append(planes, 1); }), DECODED_AUDIO_GONE)
      << "the decoder stops too";
}

}  // namespace
}  // namespace files
