// The library's one exported function.
#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/libscan.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "backends/scan/path_narrowing.h"
#include "backends/scan/png_writer.h"
#include "backends/scan/scan_image.h"
#include "backends/scan/scan_request.h"
#include "backends/scan/scanner.h"

namespace scan {
namespace {

// Replaces what `fd` holds with `image` as PNG, and empties it again when
// that fails so that no half image is left behind.
bool ReplaceWithPng(int fd, const ScanImage& image) {
  if (ftruncate(fd, 0) != 0) return false;
  const bool written = WritePng(image, fd);
  if (!written && ftruncate(fd, 0) != 0) return false;
  return written;
}

// An existing file opened for writing, closed when it goes out of scope
// whatever happens, even an allocation failure during the scan.
class ExistingFile {
 public:
  explicit ExistingFile(const std::string& path)
      : fd_(open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  ~ExistingFile() {
    if (fd_ >= 0) close(fd_);
  }
  ExistingFile(const ExistingFile&) = delete;
  ExistingFile& operator=(const ExistingFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Closes the file now; false when the last writes did not reach it.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// The file is opened before the scan, without creating it, so that a bad
// path costs no scan; it is changed only once a whole image is in memory.
bool ScanIntoFile(const std::string& path, const ScanRequest& request) {
  ExistingFile file(path);
  if (!file.is_open()) return false;
  ScanImage image;
  const bool saved = ScanImageFromDevice(request, &image) &&
                     ReplaceWithPng(file.fd(), image);
  return file.Close() && saved;
}

bool ScanToPath(const char16_t* wide_path, int32_t a, int32_t b) {
  ScanRequest request;
  std::string path;
  return DecodeScanRequest(a, b, &request) && NarrowPath(wide_path, &path) &&
         ScanIntoFile(path, request);
}

}  // namespace
}  // namespace scan

SEALHOST_LIBRARY_API unsigned char SEALHOST_LIBRARY_CALL
ScanToFile(const char16_t* path, int32_t a, int32_t b) {
  // No C++ exception may cross into a C caller.
  try {
    return scan::ScanToPath(path, a, b) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
