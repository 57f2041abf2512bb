/*
 * Checks the word cipher and the conversions between text, keys and words. The cipher tests let
 * EncryptWords and DecryptWords change a vector in place and compare it with fixed values or with
 * the words it started from. The conversion tests pin how text becomes a 16-byte key or
 * space-filled CP936 words, and how words become trimmed text again.
 */
#include "storage/tea.h"

#include "stored_files.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

struct Vector {
  const char* name;
  TeaKey key;
  TTeaData plain;
  TTeaData cipher;
};

// Published XXTEA test vectors (the word-level vectors of TeaCrypt), each in
// both directions, under the standard constant.
TEST(Xxtea, PublishedVectorsBothDirections) {
  const TeaKey zero{0, 0, 0, 0};
  const TeaKey counting{0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF};
  const Vector vectors[] = {
      {"n2 zero", zero, {0, 0}, {0x053704AB, 0x575D8C80}},
      {"n2", zero, {0x01020304, 0x05060708}, {0xE6911910, 0x0C35DCDA}},
      {"n2 keyed", counting, {0x01234567, 0x89ABCDEF}, {0x34354989, 0xDD7D1A7A}},
      {"n3 zero", zero, {0, 0, 0}, {0x5E3CD3F0, 0xE109E3CE, 0x79D7C945}},
      {"n3 keyed", counting, {0x00010203, 0x04050607, 0x08090A0B}, {0x2E77CCEC, 0x674F5149, 0xA0E56496}},
      {"n4", zero, {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, {0xAF5CFB0E, 0xAE73552B, 0x1D968A9F, 0x5CB94509}},
      {"n4 keyed",
       counting,
       {0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF},
       {0x2B4AB1A4, 0x0E487B6D, 0x9A3AACC7, 0xE4132216}},
      // A sentence of 11 words under the key bytes "0123456789ABCDEF".
      {"n11 text",
       {0x33323130, 0x37363534, 0x42413938, 0x46454443},
       {0x206C6C41, 0x6B726F77, 0x646E6120, 0x206F6E20, 0x79616C70, 0x6B616D20, 0x4A207365, 0x206B6361,
        0x75642061, 0x62206C6C, 0x002E796F},
       {0x9d204ce7, 0xc03677f6, 0x320f0555, 0x499c703c, 0x8b8af399, 0x061b6314, 0x7d410085, 0xe65b712c,
        0xb7d23609, 0x0270cd59, 0xa23dc8d1}},
  };
  // Each direction starts from the table and not from the other's result, so matching errors in
  // both directions cannot cancel out.
  for (const Vector& v : vectors) {
    TTeaData words = v.plain;
    EncryptWords(words, v.key, kDefaultTeaDelta);
    EXPECT_EQ(words, v.cipher) << v.name;
    words = v.cipher;
    DecryptWords(words, v.key, kDefaultTeaDelta);
    EXPECT_EQ(words, v.plain) << v.name;
  }
}

// The constant is a setting: other values must still read back what they wrote,
// also those for which a multiple of the constant wraps to 0 before the last
// cycle (0x80000000 with 32 cycles, 0).
TEST(Xxtea, OtherConstantsReadBack) {
  const TeaKey key{1, 2, 3, 4};
  const TTeaData plain{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
  // XXTEA runs 6 + 52 / n cycles: 32 for two words, 16 for five. Four times 0x40000000 wraps to 0,
  // and both counts are multiples of 4, so the running sum ends at 0. A decryption that loops
  // while the sum is not 0 would then do nothing.
  for (const quint32 delta : {0x12345679u, 0x80000000u, 0x40000000u, 0u}) {
    for (const size_t n : {size_t{2}, size_t{5}}) {
      TTeaData words(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
      EncryptWords(words, key, delta);
      // Without this check, two functions that both do nothing would pass the read-back test.
      EXPECT_NE(words, TTeaData(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n))) << delta;
      DecryptWords(words, key, delta);
      EXPECT_EQ(words, TTeaData(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n))) << delta << " n" << n;
    }
  }
  TTeaData words{0x1, 0x2};
  EncryptWords(words, key, 0x12345679u);
  DecryptWords(words, key, kDefaultTeaDelta);
  EXPECT_NE(words, (TTeaData{0x1, 0x2})) << "another constant reads garbage";
}

TEST(Xxtea, FewerThanTwoWordsAreLeftAlone) {
  TTeaData one{0xDEADBEEF};
  EncryptWords(one, {1, 2, 3, 4}, kDefaultTeaDelta);
  EXPECT_EQ(one, TTeaData{0xDEADBEEF});
  TTeaData none;
  DecryptWords(none, {1, 2, 3, 4}, kDefaultTeaDelta);
  EXPECT_TRUE(none.empty());
}

TEST(KeyFromText, SixteenBytesOverSpaces) {
  struct Case {
    const char* text;
    TeaKey key;
  };
  // Bytes fill each word from the low end: "abc" and one space are 61 62 63 20, which gives
  // 0x20636261. The CP936 bytes D6 D0 and two spaces give 0x2020D0D6.
  const Case cases[] = {
      {"", {0x20202020, 0x20202020, 0x20202020, 0x20202020}},
      {"abc", {0x20636261, 0x20202020, 0x20202020, 0x20202020}},
      {"FGHIJKLMNO", {0x49484746, 0x4D4C4B4A, 0x20204F4E, 0x20202020}},
      {"0123456789ABCDEFXYZ", {0x33323130, 0x37363534, 0x42413938, 0x46454443}},  // first 16 only
      {"中", {0x2020D0D6, 0x20202020, 0x20202020, 0x20202020}},                      // CP936 D6 D0
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromText(S(c.text)), c.key) << c.text;
}

TEST(WordsFromText, Cp936FilledWithSpaces) {
  struct Case {
    const char* text;
    QByteArray bytes;
  };
  // The fill goes to the next multiple of four bytes, but to no fewer than eight: "<1234567>" has
  // 9 bytes and grows to 12, while "<a>" has 3 and grows to 8. A character outside CP936 becomes a
  // single question mark.
  const Case cases[] = {
      {"", QByteArrayLiteral("        ")},                       // at least two words
      {"<a>", QByteArrayLiteral("<a>     ")},
      {"<123456>", QByteArrayLiteral("<123456>")},               // whole words: nothing added
      {"<1234567>", QByteArrayLiteral("<1234567>   ")},
      {"<中文>", QByteArrayLiteral("<\xD6\xD0\xCE\xC4>  ")},
      {"<\xF0\x9F\x98\x80>", QByteArrayLiteral("<?>     ")},      // no such character in CP936
  };
  for (const Case& c : cases) {
    const TTeaData words = WordsFromText(S(c.text));
    // The test's own packing checks the words first, so an error shared by WordsFromText and
    // BytesFromWords still shows.
    EXPECT_EQ(testing::LittleEndianWords(words), c.bytes) << c.text;
    EXPECT_EQ(BytesFromWords(words), c.bytes) << c.text;
  }
}

TEST(TextFromWords, DecodesAndTrimsCharactersUpToSpace) {
  struct Case {
    QByteArray bytes;
    const char* text;
  };
  // The literals keep their embedded zero bytes, as their length comes from the array size.
  // Trimming works on both ends only: the space inside "<a b>" stays.
  const Case cases[] = {
      {QByteArrayLiteral("        "), ""},
      {QByteArrayLiteral(" \t<a b>\r\n\x01\0\0"), "<a b>"},
      {QByteArrayLiteral("<\xD6\xD0\xCE\xC4>  "), "<中文>"},
  };
  for (const Case& c : cases) {
    TTeaData words;
    for (qsizetype i = 0; i + 4 <= c.bytes.size(); i += 4) {
      // The top byte is cast to quint32 before the shift, because a byte of 0x80 or more moved up
      // by 24 does not fit in an int.
      words.push_back(static_cast<unsigned char>(c.bytes[i]) | static_cast<unsigned char>(c.bytes[i + 1]) << 8 |
                      static_cast<unsigned char>(c.bytes[i + 2]) << 16 |
                      static_cast<quint32>(static_cast<unsigned char>(c.bytes[i + 3])) << 24);
    }
    EXPECT_EQ(TextFromWords(words), S(c.text));
  }
}

}  // namespace
}  // namespace vantuo
