/*
 * Both checks run before any field is written; for example, a=1 and b=300 give colour at 300 dpi.
 */
#include "backends/scan/scan_request.h"

namespace scan {

bool DecodeScanRequest(int32_t a, int32_t b, ScanRequest* request) {
  if (a != 0 && a != 1) return false;
  if (b < 0 || b > kMaxDpi) return false;
  request->colour = a == 1;
  request->dpi = static_cast<uint32_t>(b);
  return true;
}

}  // namespace scan
