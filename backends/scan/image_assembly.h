// Builds the picture to be saved from the frames a SANE device sent.
#ifndef SEALHOST_BACKENDS_SCAN_IMAGE_ASSEMBLY_H_
#define SEALHOST_BACKENDS_SCAN_IMAGE_ASSEMBLY_H_

#include <sane/sane.h>
#include <stdint.h>

#include <vector>

#include "backends/scan/scan_image.h"

namespace scan {

// One frame as the device sent it: the parameters it reported after
// sane_start and every byte sane_read gave until end of frame.
struct SaneFrame {
  SANE_Parameters parameters;
  std::vector<uint8_t> bytes;
};

// Fills `image` from the frames of one scan, which are either one gray or
// RGB frame, or one red, one green and one blue frame in any order, all with
// the same width and depth. Depths 8 and 16 are kept; a 1-bit gray frame
// (1 is black) becomes 8-bit gray. 16-bit samples arrive in this machine's
// byte order. Only the first pixels_per_line pixels of each line are kept,
// so padding at line ends is dropped. The height is the number of complete
// lines received, which copes with devices that report -1 lines, but never
// more than a frame declared. Returns false, leaving `image` unchanged, for
// any other format or depth, frames that do not match, lines too short for
// their pixels, or a scan without one complete line.
bool AssembleImage(const std::vector<SaneFrame>& frames, ScanImage* image);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_IMAGE_ASSEMBLY_H_
