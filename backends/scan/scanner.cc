#include "backends/scan/scanner.h"

#include <vector>

#include "backends/scan/frame_reader.h"
#include "backends/scan/image_assembly.h"
#include "backends/scan/quiet_streams.h"
#include "backends/scan/sane_connection.h"
#include "backends/scan/scan_options.h"

namespace scan {

bool ScanImageFromDevice(const ScanRequest& request, ScanImage* image) {
  // Declared first so that it outlives sane_exit and whatever it prints.
  QuietStandardStreams quiet;
  SaneConnection sane;
  if (!sane.OpenDevice()) return false;
  ApplyScanRequest(sane.device(), request);
  std::vector<SaneFrame> frames;
  return ReadFrames(sane.device(), &frames) && AssembleImage(frames, image);
}

}  // namespace scan
