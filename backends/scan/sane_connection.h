// SANE kept initialised, and one device kept open, for exactly one scope.
#ifndef SEALHOST_BACKENDS_SCAN_SANE_CONNECTION_H_
#define SEALHOST_BACKENDS_SCAN_SANE_CONNECTION_H_

#include <sane/sane.h>

namespace scan {

// Calls sane_init when made; when destroyed closes the device it opened, if
// any, and calls sane_exit, however the scan went, so that no backend is left
// loaded or holding a scanner.
class SaneConnection {
 public:
  SaneConnection();
  ~SaneConnection();
  SaneConnection(const SaneConnection&) = delete;
  SaneConnection& operator=(const SaneConnection&) = delete;

  // Opens the device named by the environment variable SANE_DEFAULT_DEVICE
  // when it is set and not empty, else the first device SANE lists. Returns
  // false when SANE did not start, no device is listed, or the device will
  // not open. Call at most once.
  bool OpenDevice();

  // The device OpenDevice opened; valid only after it returned true.
  SANE_Handle device() const { return device_; }

 private:
  bool started_ = false;
  SANE_Handle device_ = nullptr;
};

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_SANE_CONNECTION_H_
