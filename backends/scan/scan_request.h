// What the caller's two numbers ask of the scan.
#ifndef SEALHOST_BACKENDS_SCAN_SCAN_REQUEST_H_
#define SEALHOST_BACKENDS_SCAN_SCAN_REQUEST_H_

#include <stdint.h>

namespace scan {

struct ScanRequest {
  bool colour = true;
  // Dots per inch; 0 keeps the device's own resolution.
  uint32_t dpi = 0;
};

// Highest resolution a caller may ask for. Far beyond any scanner, and low
// enough to be given to a SANE fixed-point option.
constexpr int32_t kMaxDpi = 32767;

// Reads `a` (1: colour, 0: gray) and `b` (0: the device's resolution,
// 1..kMaxDpi: that many dots per inch) into `request`. Returns false,
// leaving `request` unchanged, for any other value, so that a caller's
// mistake fails instead of scanning something nobody asked for.
bool DecodeScanRequest(int32_t a, int32_t b, ScanRequest* request);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_SCAN_REQUEST_H_
