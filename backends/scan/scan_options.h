// Sets a device's options from a scan request.
#ifndef SEALHOST_BACKENDS_SCAN_SCAN_OPTIONS_H_
#define SEALHOST_BACKENDS_SCAN_SCAN_OPTIONS_H_

#include <sane/sane.h>

#include "backends/scan/scan_request.h"

namespace scan {

// Asks the open `device` for the mode ("Color" or "Gray") and, when
// request.dpi is not 0, the resolution that `request` names. Both are wishes:
// a device without such an option or value keeps its own setting, and one
// that cannot give the exact resolution rounds it as SANE lets it. This way a
// gray-only scanner still answers a request for colour.
void ApplyScanRequest(SANE_Handle device, const ScanRequest& request);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_SCAN_OPTIONS_H_
