// Saves a scanned image as PNG.
#ifndef SEALHOST_BACKENDS_SCAN_PNG_WRITER_H_
#define SEALHOST_BACKENDS_SCAN_PNG_WRITER_H_

#include "backends/scan/scan_image.h"

namespace scan {

// Writes `image` as a complete PNG stream (gray or RGB, 8 or 16 bits, not
// interlaced) to the open file descriptor `fd` at its current offset.
// Returns false when the image cannot be encoded or a write fails; the
// stream may then be partly written. libpng's messages are swallowed so
// that nothing reaches the host's stdout or stderr.
bool WritePng(const ScanImage& image, int fd);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_PNG_WRITER_H_
