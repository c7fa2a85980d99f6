// Compressed array texts, their hex and base64 pieces, and MD5 texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/base64.h"
#include "text/md5_hex.h"
#include "text/zipc_text.h"
#include "zipc_decode.h"

using namespace ostrivel;

namespace {

using scenetest::DecodeZipc;

// A null pointer with a count of zero must be accepted, and the float and int writers must then
// give the same text, compared whole.
TEST(ZipcTextTest, EmptyArrayGivesTheEightByteStream) {
  std::string floats, ints;
  FloatArrayToZipc(nullptr, 0, floats);
  IntArrayToZipc(nullptr, 0, ints);
  EXPECT_EQ(floats, "ZIPC0000000008000000eAEDAAAAAAE=");
  EXPECT_EQ(ints, "ZIPC0000000008000000eAEDAAAAAAE=");
}

// Three 4-byte floats make 12 raw bytes; after the ZIPC mark the header gives that count as
// little-endian hex, so 12 becomes 0C000000, as in HexLittleEndian32 below.
TEST(ZipcTextTest, HeaderOfThreeElements) {
  const float values[3] = {1.5f, -2.0f, 3.25f};
  std::string text;
  FloatArrayToZipc(values, 3, text);
  EXPECT_EQ(text.substr(0, 12), "ZIPC0C000000");
}

TEST(ZipcTextTest, DecodingGivesBackExactlyTheArrayBytes) {
  std::vector<float> floats;
  // The 5000 sines make a long, varied stream. NaN and -0.0f follow because their bit patterns
  // must come back too, which memcmp checks where == could not: NaN never equals itself, and -0.0f
  // equals 0.0f.
  for (int i = 0; i < 5000; ++i) floats.push_back(std::sin(i * 0.01f) * 1000.0f);
  floats.push_back(std::numeric_limits<float>::quiet_NaN());
  floats.push_back(-0.0f);
  std::vector<int> ints;
  // Every seventh value, starting with 0, is negated so negative ints are mixed in, and INT_MIN is
  // appended as the extreme.
  for (int i = 0; i < 3001; ++i) ints.push_back(i % 7 == 0 ? -i : i * 31);
  ints.push_back(std::numeric_limits<int>::min());

  std::string floatText, intText;
  FloatArrayToZipc(floats.data(), floats.size(), floatText);
  IntArrayToZipc(ints.data(), ints.size(), intText);

  for (const auto& [text, bytes, size] :
       {std::tuple{floatText, static_cast<const void*>(floats.data()), floats.size() * 4},
        std::tuple{intText, static_cast<const void*>(ints.data()), ints.size() * 4}}) {
    SCOPED_TRACE(text.substr(0, 20));
    // Every character must lie in 0x21..0x7e: printable, with no space, newline or control byte.
    for (char c : text) ASSERT_TRUE(c >= 0x21 && c <= 0x7e) << "not printable: " << int(c);
    const auto decoded = DecodeZipc(text);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // The raw size from the decoded header must be the element count times 4 bytes; for example,
    // 5002 floats give 20008.
    EXPECT_EQ(decoded.rawSize, size);
    ASSERT_EQ(decoded.bytes.size(), size);
    EXPECT_EQ(std::memcmp(decoded.bytes.data(), bytes, size), 0);
  }
}

// 1<<30 four-byte floats make exactly 4 GiB, one past what a 32-bit size holds. (1<<62)+1 ints
// make 2^64+4 bytes, which wraps to 4 in 64-bit arithmetic, so the int case expects refusal even
// where the product looks tiny.
TEST(ZipcTextTest, ArraysOfFourGibOrMoreFailInsteadOfBeingCut) {
  // The writers refuse before they read a single element.
  const float f = 0;
  const int i = 0;
  std::string floatText = "x", intText = "x";
  FloatArrayToZipc(&f, uint64_t{1} << 30, floatText);
  IntArrayToZipc(&i, (uint64_t{1} << 62) + 1, intText);
  EXPECT_EQ(floatText, "CMPRESS_ERROR");
  EXPECT_EQ(intText, "CMPS_ERROR");
}

TEST(ZipcTextTest, BaseSixtyFourInPiecesGivesTheWholeText) {
  // Stream lengths of each remainder mod 3, cut into pieces of 3 and 6 bytes
  // written in reverse order, against the plain one-step text.
  for (const int elements : {0, 1, 700, 1501, 4096}) {
    std::vector<int> ints;
    for (int i = 0; i < elements; ++i) ints.push_back(i * i - 3 * i);
    const std::string reference = scenetest::ReferenceZipc(ints.data(), ints.size());
    // Pieces of 3 and 6 bytes are whole groups of three, each of which gives four base64
    // characters on its own; 1<<20 covers every stream here in one piece.
    for (const size_t piece : {size_t{3}, size_t{6}, size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(elements) + " elements, pieces of " + std::to_string(piece));
      ZipcStream stream;
      // A non-empty starting text shows that StartZipc replaces it, and the size check below shows
      // the text already has its final length before any piece is written.
      std::string text = "left over";
      ASSERT_TRUE(StartZipc(ints.data(), ints.size(), stream, text));
      ASSERT_EQ(text.size(), reference.size());
      EXPECT_EQ(text.substr(0, 20), reference.substr(0, 20));
      std::vector<size_t> starts;
      for (size_t first = 0; first < stream.size; first += piece) starts.push_back(first);
      // Writing from the last piece back to the first shows that each piece lands at its own place
      // in the text whatever the order of calls.
      for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        WriteZipcBase64(stream, *it, std::min(*it + piece, stream.size), text);
      EXPECT_EQ(text, reference);
      std::string whole;
      // The one-call writer is checked against the same reference for each piece size.
      IntArrayToZipc(ints.data(), ints.size(), whole);
      EXPECT_EQ(whole, reference);
    }
  }
}

TEST(ZipcTextTest, StartLeavesTheTextAloneWhenTheArrayIsTooLarge) {
  const float f = 0;
  ZipcStream stream;
  std::string text = "untouched";
  EXPECT_FALSE(StartZipc(&f, uint64_t{1} << 30, stream, text));
  EXPECT_EQ(text, "untouched");
}

TEST(ZipcTextTest, HexLittleEndian32) {
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "00000000"}, {12, "0C000000"}, {258, "02010000"},
               {0x12345678, "78563412"}, {4294967295u, "FFFFFFFF"}};
  // 258 is 0x0102, so its bytes, low first, are 02 01 00 00.
  for (const auto& c : cases) EXPECT_EQ(HexLittleEndian32(c.value), c.text) << c.value;
}

TEST(ZipcTextTest, ByteToHexWritesMostSignificantDigitFirst) {
  EXPECT_EQ(ByteToHex(171, 2), "AB");
  EXPECT_EQ(ByteToHex(5, 2), "05");
  EXPECT_EQ(ByteToHex(0xBEEF, 4), "BEEF");
  // Only the requested number of low digits is written: 0x1F3 with two digits loses its top digit
  // and gives F3, and zero digits give an empty text.
  EXPECT_EQ(ByteToHex(0x1F3, 2), "F3");
  EXPECT_EQ(ByteToHex(7, 0), "");
}

TEST(Base64EncodeTest, Vectors) {
  const struct {
    std::string in;
    bool urlSafe;
    const char* out;
  } cases[] = {
      {"", false, ""},
      {"a", false, "YQ=="},
      {"ab", false, "YWI="},
      {"abc", false, "YWJj"},
      {"foobar", false, "Zm9vYmFy"},
      {"\xfb\xff\xfe", false, "+//+"},
      {"\xfb\xff\xfe", true, "-__-"},
      {"a", true, "YQ.."},
      {"ab", true, "YWI."},
      {std::string("\0\0\0\0", 4), false, "AAAAAA=="},
  };
  // The url-safe form swaps + and / for - and _, and pads with dots instead of =. Four zero bytes
  // make one full group plus one byte, hence two padding characters.
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size(),
                           c.urlSafe),
              c.out)
        << c.in;
  }
}

TEST(Base64EncodeTest, LongInputHasNoLineBreaks) {
  std::vector<unsigned char> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  const std::string text = Base64Encode(bytes.data(), bytes.size(), false);
  // 1000 bytes are 334 groups of three, the last one short, and 334 times 4 gives 1336 characters.
  EXPECT_EQ(text.size(), 1336u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(scenetest::DecodeBase64(text), std::string(bytes.begin(), bytes.end()));
}

TEST(Md5HexTest, Rfc1321Vectors) {
  const struct {
    std::string in;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string("\0x", 2), "409abe90f6136e29fcf6af416950cd6a"},
  };
  for (const auto& c : cases) {
    // The two-byte input with a leading zero byte checks that the zero is hashed like any other
    // byte rather than ending the input.
    EXPECT_EQ(Md5Hex(c.in), c.hex) << c.in;
    // Hashed in two pieces, at every split: the digest of the whole.
    for (size_t split = 0; split <= c.in.size(); ++split) {
      const std::string_view in = c.in;
      // Splits at 0 and at the full size pass an empty piece, which must not change the digest.
      EXPECT_EQ(Md5Hex(in.substr(0, split), in.substr(split)), c.hex) << c.in << " at " << split;
    }
  }
}

}  // namespace
