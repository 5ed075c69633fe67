// Reads back the PNG files the scanner library writes, for its tests.
#ifndef SEALHOST_BACKENDS_SCAN_PNG_TEST_READER_H_
#define SEALHOST_BACKENDS_SCAN_PNG_TEST_READER_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace scan {

// The fields of a PNG header chunk.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
};

// Reads the header of the file at `path` from its bytes alone: the 8-byte
// PNG signature, then an IHDR chunk. False when either is missing.
bool ReadPngHeader(const std::string& path, PngHeader* header);

// Decodes the whole file at `path` with libpng into rows packed top to
// bottom, samples as stored (16-bit ones high byte first). False when libpng
// finds the file broken, its checksums included.
bool DecodePngSamples(const std::string& path, std::vector<uint8_t>* samples);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_PNG_TEST_READER_H_
