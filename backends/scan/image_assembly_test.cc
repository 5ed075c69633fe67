/*
 * Tests AssembleImage on hand-built frames, covering lineart expansion, 16-bit byte order,
 * interleaving of three colour planes in any order, how the height follows the complete lines
 * received, and each kind of input it must refuse. The refusal cases also check that a failed call
 * leaves the output image unchanged.
 */
#include "backends/scan/image_assembly.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace scan {
namespace {

SaneFrame Frame(int format, int depth, int pixels, int bytes_per_line,
                int lines, std::vector<uint8_t> bytes) {
  SaneFrame frame;
  // Stored as the int a C backend writes, as not every code is a SANE_Frame.
  memcpy(&frame.parameters.format, &format, sizeof format);
  // AssembleImage ignores last_frame, so every frame is marked last.
  frame.parameters.last_frame = SANE_TRUE;
  frame.parameters.depth = depth;
  frame.parameters.pixels_per_line = pixels;
  frame.parameters.bytes_per_line = bytes_per_line;
  frame.parameters.lines = lines;
  frame.bytes = std::move(bytes);
  return frame;
}

// 16-bit samples as this machine's SANE backends hand them over.
std::vector<uint8_t> NativeWords(std::vector<uint16_t> words) {
  // Copied in host order, the same way a backend's buffer would hold them.
  std::vector<uint8_t> bytes(words.size() * 2);
  memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Line one's bits are 1,0,1,0,0,0,0,0 then 0,1, which map to 0,255,0,255,…,255,0; the 0xEE padding
// byte lies past the 10 pixels and never appears.
TEST(AssembleImageTest, ExpandsLineartToGrayAndDropsLinePadding) {
  // 10 pixels in 2 bytes, then a padding byte; 1 is black.
  const SaneFrame frame = Frame(SANE_FRAME_GRAY, 1, 10, 3, 2,
                                {0b10100000, 0b01111111, 0xEE,
                                 0b00000000, 0b11000000, 0xEE});
  ScanImage image;
  ASSERT_TRUE(AssembleImage({frame}, &image));
  EXPECT_EQ(image.width, 10u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.channels, 1u);
  EXPECT_EQ(image.bit_depth, 8u);
  const std::vector<uint8_t> expected = {
      0, 255, 0, 255, 255, 255, 255, 255, 255, 0,
      255, 255, 255, 255, 255, 255, 255, 255, 0, 0};
  EXPECT_EQ(image.samples, expected);
}

TEST(AssembleImageTest, Stores16BitSamplesHighByteFirst) {
  // One RGB pixel of 6 bytes: the expected bytes are the same on any host byte order.
  const SaneFrame frame =
      Frame(SANE_FRAME_RGB, 16, 1, 6, 1, NativeWords({0x1234, 0xABCD, 0x00FF}));
  ScanImage image;
  ASSERT_TRUE(AssembleImage({frame}, &image));
  EXPECT_EQ(image.channels, 3u);
  EXPECT_EQ(image.bit_depth, 16u);
  const std::vector<uint8_t> expected = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF};
  EXPECT_EQ(image.samples, expected);
}

TEST(AssembleImageTest, InterleavesThreePassFramesWhateverTheirOrder) {
  // Blue comes first, yet each plane lands in the channel given by its code, so every pixel reads
  // red, green, blue.
  std::vector<SaneFrame> frames = {
      Frame(SANE_FRAME_BLUE, 8, 2, 2, 1, {30, 31}),
      Frame(SANE_FRAME_RED, 8, 2, 2, 1, {10, 11}),
      Frame(SANE_FRAME_GREEN, 8, 2, 2, 1, {20, 21}),
  };
  ScanImage image;
  ASSERT_TRUE(AssembleImage(frames, &image));
  EXPECT_EQ(image.channels, 3u);
  const std::vector<uint8_t> expected = {10, 20, 30, 11, 21, 31};
  EXPECT_EQ(image.samples, expected);
}

TEST(AssembleImageTest, HeightIsTheCompleteLinesReceived) {
  struct Case {
    const char* name;
    int declared_lines;
    size_t bytes_sent;
    uint32_t height;
  };
  // Each case sends 4-byte lines, so the height is bytes_sent / 4 cut down to the declared count
  // when that is not negative: 11 bytes with -1 give 2, and 12 bytes with 5 declared give 3.
  const Case cases[] = {
      {"unknown height, partial last line", -1, 2 * 4 + 3, 2},
      {"declared height reached", 2, 2 * 4, 2},
      {"more than declared", 1, 3 * 4, 1},
      {"ended early", 5, 3 * 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaneFrame frame = Frame(SANE_FRAME_GRAY, 8, 4, 4, c.declared_lines,
                                  std::vector<uint8_t>(c.bytes_sent, 7));
    ScanImage image;
    ASSERT_TRUE(AssembleImage({frame}, &image));
    EXPECT_EQ(image.height, c.height);
    // Checks that the buffer is sized for exactly the lines kept.
    EXPECT_EQ(image.samples.size(), image.RowBytes() * c.height);
  }
}

TEST(AssembleImageTest, RefusesWhatItCannotSaveFaithfully) {
  // Two complete 4-byte lines, so the plane frames pass every per-frame check and only their
  // combination can fail.
  const std::vector<uint8_t> line(8, 0);
  const SaneFrame red = Frame(SANE_FRAME_RED, 8, 4, 4, 2, line);
  const SaneFrame green = Frame(SANE_FRAME_GREEN, 8, 4, 4, 2, line);
  const SaneFrame blue = Frame(SANE_FRAME_BLUE, 8, 4, 4, 2, line);
  struct Case {
    const char* name;
    std::vector<SaneFrame> frames;
  };
  // Each case fails at a different check. 1-bit colour and 4-bit gray fail on depth. A short line,
  // zero width or no complete line fail on shape or height. An unknown frame code or a single
  // plane fail as a single pass. A repeated plane, gray among planes, or a width or depth mismatch
  // fail in the three-pass check, and three RGB frames fail because RGB is not a plane.
  const Case cases[] = {
      {"no frame", {}},
      {"1-bit colour", {Frame(SANE_FRAME_RGB, 1, 8, 3, 1, {0, 0, 0})}},
      {"4-bit gray", {Frame(SANE_FRAME_GRAY, 4, 2, 1, 1, {0})}},
      {"compressed format",
       // JPEG in the frame codes some backends add beyond SANE 1.
       {Frame(0x0B, 8, 4, 4, 2, line)}},
      {"line shorter than its pixels",
       {Frame(SANE_FRAME_RGB, 8, 4, 11, 1, std::vector<uint8_t>(11, 0))}},
      {"no complete line", {Frame(SANE_FRAME_GRAY, 8, 4, 4, -1, {1, 2, 3})}},
      {"zero width", {Frame(SANE_FRAME_GRAY, 8, 0, 4, 2, line)}},
      {"single colour plane", {red}},
      {"two colour planes", {red, green}},
      {"plane twice", {red, green, red}},
      {"gray among planes",
       {red, green, Frame(SANE_FRAME_GRAY, 8, 4, 4, 2, line)}},
      {"planes of different width",
       {red, green, Frame(SANE_FRAME_BLUE, 8, 3, 4, 2, line)}},
      {"planes of different depth",
       {red, green, Frame(SANE_FRAME_BLUE, 16, 2, 4, 2, line)}},
      {"three full frames", {Frame(SANE_FRAME_RGB, 8, 1, 3, 1, {1, 2, 3}),
                             Frame(SANE_FRAME_RGB, 8, 1, 3, 1, {1, 2, 3}),
                             Frame(SANE_FRAME_RGB, 8, 1, 3, 1, {1, 2, 3})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanImage image;
    // A sentinel width that only a wrongly successful call would overwrite.
    image.width = 99;
    EXPECT_FALSE(AssembleImage(c.frames, &image));
    EXPECT_EQ(image.width, 99u);
  }
}

}  // namespace
}  // namespace scan
