/*
 * Checks the frames of one scan and turns them into a ScanImage whose samples are interleaved per
 * pixel, one or two bytes each. AssembleImage first checks every frame's depth and line shape,
 * then picks a path by frame count: one frame goes to AssembleSinglePass, three go to
 * AssembleThreePass. AssembleThreePass also requires each colour plane exactly once, with matching
 * width and depth. Both paths build a local ScanImage and move it into the caller's only on
 * success. PlaceFrame copies each frame's samples into its channels through StoreSample, which
 * expands lineart and reorders 16-bit bytes.
 */
#include "backends/scan/image_assembly.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace scan {
namespace {

// Backends beyond SANE 1 send frame codes (JPEG, infrared, ...) that
// SANE_Frame cannot hold in C++, so the code is read as the int it is.
int FrameCode(const SANE_Parameters& p) {
  static_assert(sizeof p.format == sizeof(int), "SANE_Frame is an int");
  int code;
  memcpy(&code, &p.format, sizeof code);
  return code;
}

bool IsSinglePassFormat(int format) {
  return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB;
}

bool IsColourPlaneFormat(int format) {
  return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN ||
         format == SANE_FRAME_BLUE;
}

uint32_t ChannelsInFrame(int format) {
  return format == SANE_FRAME_RGB ? 3 : 1;
}

// Lineart only makes sense for gray: SANE gives 1-bit colour no black or
// white meaning, so it is refused rather than guessed.
bool IsSupportedDepth(const SANE_Parameters& p) {
  if (p.depth == 8 || p.depth == 16) return true;
  // Any other depth fails here, so the paths below only ever see 1-bit gray, 8 or 16.
  return p.depth == 1 && FrameCode(p) == SANE_FRAME_GRAY;
}

bool HasUsableLineShape(const SANE_Parameters& p) {
  if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0) return false;
  const uint64_t bits_needed = static_cast<uint64_t>(p.pixels_per_line) *
                               ChannelsInFrame(FrameCode(p)) *
                               static_cast<uint64_t>(p.depth);
  // Rounds bits up to whole bytes: 10 lineart pixels need (10+7)/8 = 2 bytes, and 4 8-bit RGB
  // pixels need 12, so a bytes_per_line of 11 is refused.
  return (bits_needed + 7) / 8 <= static_cast<uint64_t>(p.bytes_per_line);
}

uint32_t CompleteLines(const SaneFrame& frame) {
  const SANE_Parameters& p = frame.parameters;
  uint64_t lines = frame.bytes.size() / static_cast<uint64_t>(p.bytes_per_line);
  // A partial last line is dropped, and a negative declared count means unknown and caps nothing:
  // 11 bytes at 4 per line with lines -1 give 2.
  if (p.lines >= 0) lines = std::min<uint64_t>(lines, p.lines);
  return static_cast<uint32_t>(
      std::min<uint64_t>(lines, std::numeric_limits<uint32_t>::max()));
}

// Writes sample `index` of `line` as the image stores it: one byte for 1-
// and 8-bit input, two bytes high first for 16-bit input.
void StoreSample(const uint8_t* line, int depth, uint32_t index, uint8_t* out) {
  if (depth == 1) {
    // Pixel 2 of 0b10100000 is bit 7-2 = 5 of byte 0, which is 1, so it becomes 0, black.
    const bool black = (line[index / 8] >> (7 - index % 8)) & 1;
    *out = black ? 0 : 255;
  } else if (depth == 8) {
    *out = line[index];
  } else {
    uint16_t value;
    // The word is read in this machine's byte order, then written high byte first: 0x1234 becomes
    // 0x12, 0x34.
    memcpy(&value, line + 2 * static_cast<size_t>(index), sizeof value);
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value & 0xFF);
  }
}

// Copies `frame` into the channels of `image` starting at `first_channel`.
void PlaceFrame(const SaneFrame& frame, uint32_t first_channel,
                ScanImage* image) {
  const SANE_Parameters& p = frame.parameters;
  const uint32_t frame_channels = ChannelsInFrame(FrameCode(p));
  // Lineart was stored as 8-bit, so this is 1 or 2 bytes, never 0.
  const size_t sample_bytes = image->bit_depth / 8;
  for (uint32_t y = 0; y < image->height; ++y) {
    // Height never exceeds the complete lines received, so every line lies wholly inside bytes.
    const uint8_t* line =
        frame.bytes.data() + static_cast<size_t>(y) * p.bytes_per_line;
    uint8_t* row = image->samples.data() + y * image->RowBytes();
    for (uint32_t x = 0; x < image->width; ++x) {
      for (uint32_t c = 0; c < frame_channels; ++c) {
        // For the blue plane (first_channel 2) at x = 1 in a 3-channel image this is slot 5.
        const size_t slot =
            static_cast<size_t>(x) * image->channels + first_channel + c;
        StoreSample(line, p.depth, x * frame_channels + c,
                    row + slot * sample_bytes);
      }
    }
  }
}

bool AssembleSinglePass(const SaneFrame& frame, ScanImage* image) {
  const SANE_Parameters& p = frame.parameters;
  if (!IsSinglePassFormat(FrameCode(p))) return false;
  ScanImage built;
  built.width = static_cast<uint32_t>(p.pixels_per_line);
  built.height = CompleteLines(frame);
  built.channels = ChannelsInFrame(FrameCode(p));
  // 1-bit lineart is widened to 8-bit by StoreSample.
  built.bit_depth = p.depth == 16 ? 16 : 8;
  if (built.height == 0) return false;
  built.samples.resize(built.RowBytes() * built.height);
  PlaceFrame(frame, 0, &built);
  *image = std::move(built);
  return true;
}

bool AssembleThreePass(const std::vector<SaneFrame>& frames, ScanImage* image) {
  const SANE_Parameters& first = frames[0].parameters;
  bool seen[3] = {false, false, false};
  uint32_t height = std::numeric_limits<uint32_t>::max();
  for (const SaneFrame& frame : frames) {
    const SANE_Parameters& p = frame.parameters;
    if (!IsColourPlaneFormat(FrameCode(p))) return false;
    // Red, green and blue are consecutive codes in sane.h, so this gives plane 0, 1 or 2, which is
    // also the channel it fills.
    const int plane = FrameCode(p) - SANE_FRAME_RED;
    if (seen[plane]) return false;
    seen[plane] = true;
    if (p.pixels_per_line != first.pixels_per_line || p.depth != first.depth)
      return false;
    // Planes that ended at different lengths are cut to the shortest, so every channel has every
    // row.
    height = std::min(height, CompleteLines(frame));
  }
  if (height == 0) return false;
  ScanImage built;
  built.width = static_cast<uint32_t>(first.pixels_per_line);
  built.height = height;
  built.channels = 3;
  // Colour planes can only be 8 or 16 here, since depth 1 passed the earlier check only for gray.
  built.bit_depth = static_cast<uint32_t>(first.depth);
  built.samples.resize(built.RowBytes() * built.height);
  for (const SaneFrame& frame : frames) {
    PlaceFrame(frame, static_cast<uint32_t>(FrameCode(frame.parameters) -
                                            SANE_FRAME_RED),
               &built);
  }
  *image = std::move(built);
  return true;
}

}  // namespace

bool AssembleImage(const std::vector<SaneFrame>& frames, ScanImage* image) {
  // Every frame is checked before either path runs, so PlaceFrame never reads more pixels than a
  // line holds.
  for (const SaneFrame& frame : frames) {
    if (!IsSupportedDepth(frame.parameters) ||
        !HasUsableLineShape(frame.parameters))
      return false;
  }
  if (frames.size() == 1) return AssembleSinglePass(frames[0], image);
  if (frames.size() == 3) return AssembleThreePass(frames, image);
  // An empty list and frame counts of 2 or 4 and above end up here.
  return false;
}

}  // namespace scan
