/*
 * Checks the base64 codec through its public calls: the alphabet, known encodings, the lenient
 * decoder's stopping rules, round trips over every byte value and length, and the bounds of the
 * decoder's writes. Both the copying decoder and the in-place decoder are compared against the
 * same expected bytes. Storage sizing is checked through a caller-supplied resize hook.
 */
#include "base64/base64.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Hands the string's bytes over as unsigned bytes with their exact count, so embedded zero bytes
// are encoded too.
std::string encodeText(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
}

// Keeps only the counted bytes; the uncounted zero byte that follows them is not part of the
// returned string.
std::string decodeText(const std::string& text) {
  return base64Decode(text).storage;
}

TEST(Base64Alphabet, IsTheStandardOne) {
  EXPECT_STREQ(base64Chars,
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(Base64Encode, KnownValues) {
  // Lengths 0 to 4 cover every remainder modulo 3: remainder 1 gives two pads, remainder 2 one
  // pad, and remainder 0 none.
  const struct { std::string bytes, text; } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {std::string(1, '\0'), "AA=="},
      {std::string(3, '\0'), "AAAA"},
      {"\xFB\xFF", "+/8="},
      {"\xFF\xFF\xFF", "////"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeText(c.bytes), c.text) << c.text;
}

TEST(Base64Encode, CountZeroReadsNothing) {
  EXPECT_EQ(base64Encode(nullptr, 0), "");
}

// 57 bytes encode to exactly 76 characters (4 * 19), and 58 bytes to 80, so the check covers
// lengths on and past a 76-column line.
TEST(Base64Encode, LengthIsFourPerStartedGroupWithoutLineBreaks) {
  for (uint32_t n : {57u, 58u, 100u, 1000u}) {
    const std::string text = encodeText(std::string(n, 'x'));
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3)) << n;
    EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos) << n;
  }
}

TEST(Base64Decode, KnownValues) {
  using namespace std::string_literals;
  // The decoder stops at the first character outside the alphabet, including a pad, a line break,
  // a blank, '-', '_', a high byte and a zero byte. A trailing lone character adds nothing ("Y"
  // gives "", "YWJjZ" gives "abc"). Unused low bits of a last group are ignored, so "YR==" still
  // gives "a".
  const struct { std::string text, bytes; } cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {"YQ==", "a"},
      {"YQ=", "a"},
      {"YQ", "a"},
      {"YQ===", "a"},
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YWJjZ", "abc"},
      {"Y", ""},
      {"YR==", "a"},
      {"YWJj\nZGVm", "abc"},
      {"YWJ jZGVm", "ab"},
      {"YQ==YWJj", "a"},
      {"=YWJj", ""},
      {"YW-J", "a"},
      {"YW_J", "a"},
      {"-_-_", ""},
      {"+/8=", "\xFB\xFF"},
      {"YWJj\x80", "abc"},
      {"YW\xC3\xA9Jj", "a"},
      {"YWJj\0ZGVm"s, "abc"},
      {"AAAA", "\0\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeText(c.text), c.bytes) << c.text;
}

TEST(Base64Decode, ZeroBytesAreCountedAndOneMoreFollowsUncounted) {
  // ByteString promises one uncounted zero byte after the data: for three zero bytes the count is
  // 3 and data()[3] is that terminator.
  const ByteString decoded = base64Decode("AAAA");
  ASSERT_EQ(decoded.count(), 3u);
  EXPECT_EQ(decoded.data()[3], 0);
}

TEST(Base64Decode, StopsAtTheFirstLineBreak) {
  // 57 bytes fill exactly one 76-character line, so a decoder that skipped line breaks would count
  // 114 bytes instead of 57.
  const std::string firstLine = encodeText(std::string(57, 'q'));
  ASSERT_EQ(firstLine.size(), 76u);
  EXPECT_EQ(base64Decode(firstLine + "\n" + firstLine).count(), 57u);
}

TEST(Base64RoundTrip, EveryByteValueAndEveryLengthUpTo300) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(decodeText(encodeText(all)), all);
  for (size_t n = 0; n <= 300; ++n) {
    std::string bytes;
    // The pattern i * 37 + n changes with the length, so no two lengths share their leading bytes.
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 37 + n));
    const std::string text = encodeText(bytes);
    ASSERT_EQ(decodeText(text), bytes) << n;
    // Re-encoding the decoded bytes must give the same text back, so the encoder's output is also
    // the only text for its bytes.
    ASSERT_EQ(encodeText(decodeText(text)), text) << n;
  }
}

// The decoder's wide stores use the room up to its last byte: nothing may
// land past it, and what lands past the data is zero.
TEST(Base64DecodeTo, WritesOnlyZerosPastTheDataAndNothingPastTheRoom) {
  // A byte other than zero that still reads 0xAA proves no write happened; the eight extra bytes
  // past the room catch any overrun.
  constexpr unsigned char kUntouched = 0xAA;
  for (size_t n = 0; n <= 100; ++n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 29 + n));
    const std::string padded = encodeText(bytes);
    // Each text is tried padded and with its pads cut; when there is no '=', find gives npos and
    // substr keeps the whole text.
    for (const std::string& text : {padded, padded.substr(0, padded.find('='))}) {
      const size_t room = base64DecodeRoom(text.size());
      std::vector<unsigned char> buffer(room + 8, kUntouched);
      const size_t count = base64DecodeTo(text, buffer.data());
      ASSERT_EQ(std::string(buffer.begin(), buffer.begin() + count), bytes) << text;
      for (size_t i = count; i < room; ++i)
        EXPECT_TRUE(buffer[i] == 0 || buffer[i] == kUntouched) << text << " at " << i;
      EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + room, buffer.end()),
                std::vector<unsigned char>(8, kUntouched))
          << text;
    }
  }
}

// In place, every length and every stop must give what the copying decoder
// gives, followed by its zero byte, with nothing written past the text.
TEST(Base64DecodeInPlace, GivesTheCopyingDecodersBytes) {
  // "=AAA" stops at once at its leading pad, and the '*' inserted mid-text makes each decode stop
  // partway.
  std::vector<std::string> texts = {"", "Y", "YQ", "YQ=", "YWJj\nZGVm", "YW-J", "=AAA"};
  for (size_t n = 0; n <= 100; ++n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 53 + n));
    const std::string text = encodeText(bytes);
    texts.push_back(text);
    texts.push_back(text.substr(0, text.size() / 2) + "*" + text.substr(text.size() / 2));
  }
  for (const std::string& text : texts) {
    // The zero byte and "guard" after the text must come through unchanged, which shows that no
    // write went past the text's own bytes.
    std::string buffer = text + '\0' + "guard";
    const uint32_t count = base64DecodeInPlace(&buffer[0], text.size());
    ASSERT_EQ(buffer.substr(0, count), decodeText(text)) << text;
    EXPECT_EQ(buffer[count], '\0') << text;
    EXPECT_EQ(buffer.substr(text.size()), std::string(1, '\0') + "guard") << text;
  }
}

// A caller's sizing decides where the text lives; it is asked once, for the
// final length, and the text does not change.
std::vector<size_t> askedSizes;
void recordingResize(std::string& storage, size_t size) {
  askedSizes.push_back(size);
  storage.resize(size);
}

TEST(Base64Storage, IsSizedOnceByTheCallersResize) {
  askedSizes.clear();
  const unsigned char bytes[] = {'a', 'b', 'c', 'd'};
  // Four bytes need 4 * ((4 + 2) / 3) = 8 characters, so the resize is asked for 8.
  EXPECT_EQ(base64Encode(bytes, 4, recordingResize), "YWJjZA==");
  EXPECT_EQ(askedSizes, std::vector<size_t>{8});
}

}  // namespace
