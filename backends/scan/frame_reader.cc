/*
 * Reads one scan from a SANE device into SaneFrame records, one frame after another, checking
 * every call. It ends the scan with sane_cancel whether the read succeeded or not.
 */
#include "backends/scan/frame_reader.h"

#include <stdint.h>

namespace scan {
namespace {

constexpr size_t kMaxFrames = 3;
constexpr SANE_Int kReadChunk = 64 * 1024;

bool ReadUntilEndOfFrame(SANE_Handle device, std::vector<uint8_t>* bytes) {
  uint8_t chunk[kReadChunk];
  for (;;) {
    SANE_Int length = 0;
    const SANE_Status status = sane_read(device, chunk, kReadChunk, &length);
    if (status == SANE_STATUS_EOF) return true;
    // A length outside 0..kReadChunk would copy past chunk, so it counts as a failure; a good
    // status with length 0 simply reads again.
    if (status != SANE_STATUS_GOOD || length < 0 || length > kReadChunk)
      return false;
    bytes->insert(bytes->end(), chunk, chunk + length);
  }
}

bool ReadOneFrame(SANE_Handle device, SaneFrame* frame) {
  return sane_start(device) == SANE_STATUS_GOOD &&
         sane_get_parameters(device, &frame->parameters) == SANE_STATUS_GOOD &&
         ReadUntilEndOfFrame(device, &frame->bytes);
}

bool ReadAllFrames(SANE_Handle device, std::vector<SaneFrame>* frames) {
  for (;;) {
    // Checked before each new frame, so if the third frame is not marked last the read fails
    // instead of growing the vector.
    if (frames->size() == kMaxFrames) return false;
    frames->emplace_back();
    if (!ReadOneFrame(device, &frames->back())) return false;
    if (frames->back().parameters.last_frame) return true;
  }
}

}  // namespace

bool ReadFrames(SANE_Handle device, std::vector<SaneFrame>* frames) {
  const bool read = ReadAllFrames(device, frames);
  sane_cancel(device);
  return read;
}

}  // namespace scan
