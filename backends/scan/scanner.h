// One scan from the chosen device into memory.
#ifndef SEALHOST_BACKENDS_SCAN_SCANNER_H_
#define SEALHOST_BACKENDS_SCAN_SCANNER_H_

#include "backends/scan/scan_image.h"
#include "backends/scan/scan_request.h"

namespace scan {

// Starts SANE, opens the device SaneConnection::OpenDevice picks, applies
// `request`, scans one image into `image` and shuts SANE down again, with
// stdout and stderr silenced throughout (see QuietStandardStreams).
// Returns false when no device answers, it will not open, the scan fails, or
// it sends a format AssembleImage refuses.
bool ScanImageFromDevice(const ScanRequest& request, ScanImage* image);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_SCANNER_H_
