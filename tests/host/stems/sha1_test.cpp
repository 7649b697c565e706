// The digest that names a separation's audio: the published answers, and every way the padding
// can fall at the end of a block.
#include "stems/sha1.h"

#include <gtest/gtest.h>

namespace {

// The parentheses matter: braces would build a list of two bytes instead of `count` copies.
host::Bytes repeated(char c, std::size_t count) { return host::Bytes(count, c); }

TEST(Sha1, KnownAnswers) {
  // SHA-1 works on blocks of 64 bytes and appends one marker byte and an eight-byte length. 55 + 1
  // + 8 = 64 just fills a block, while 56 bytes come to 65 and spill into a second one.
  const struct {
    const char* what;
    host::Bytes bytes;
    const char* digest;
  } cases[] = {
      {"nothing", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", {'a', 'b', 'c'}, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"the last length that fits the final block", repeated('a', 55),
       "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {"the first that needs another block", repeated('a', 56),
       "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {"one short of a block", repeated('a', 63), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {"one block", repeated('a', 64), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {"one past a block", repeated('a', 65), "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {"a million", repeated('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stems::sha1_hex(c.bytes), c.digest);
  }
  // 768 bytes, or twelve full blocks, with each byte value three times. Values from 128 up would
  // show a mistake with signed bytes.
  host::Bytes every_byte;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(stems::sha1_hex(every_byte), "ac2a264c8ec1f4232a40854e8239bc3a697ab1d2");
}

}  // namespace
