// An image as it goes into the PNG file.
#ifndef SEALHOST_BACKENDS_SCAN_SCAN_IMAGE_H_
#define SEALHOST_BACKENDS_SCAN_SCAN_IMAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace scan {

// Rows top to bottom with no padding between them; each pixel holds
// `channels` samples (1: gray, 3: red, green, blue) of `bit_depth` bits
// (8 or 16). 16-bit samples are stored high byte first, as PNG wants them.
struct ScanImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  uint32_t bit_depth = 0;
  std::vector<uint8_t> samples;

  // Bytes in one row of `samples`.
  size_t RowBytes() const {
    return static_cast<size_t>(width) * channels * (bit_depth / 8);
  }
};

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_SCAN_IMAGE_H_
