// Reads every frame of one scan from a SANE device.
#ifndef SEALHOST_BACKENDS_SCAN_FRAME_READER_H_
#define SEALHOST_BACKENDS_SCAN_FRAME_READER_H_

#include <sane/sane.h>

#include <vector>

#include "backends/scan/image_assembly.h"

namespace scan {

// Scans one image on the open `device`: for each frame sane_start, then
// sane_get_parameters, then sane_read until end of frame, until a frame says
// it is the last; then sane_cancel, which also runs on every failure.
// Appends the frames to `frames`. Returns false when any call fails or a
// scan sends more frames than a three-pass scanner would.
bool ReadFrames(SANE_Handle device, std::vector<SaneFrame>* frames);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_FRAME_READER_H_
