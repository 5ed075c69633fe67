#include <stdio.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "base64/base64.h"
#include "host/commands/commands.h"
#include "host/commands/libscan.h"
#include "host/platform.h"
#include "host/trace.h"

namespace {

constexpr int32_t kExceptionCode = 600;
constexpr int32_t kRefusalCode = 602;
constexpr char kRefusalText[] = "Не удалось отсканировать изображение.";
// The scanner's two settings, passed unchanged on every call.
constexpr int32_t kScanSettingA = 1;
constexpr int32_t kScanSettingB = 0;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The whole file, zero bytes included. A file that cannot be opened is an
// error of its own, so no size is ever taken from a stream that failed.
ByteString readImage(const std::string& path) {
  File file(fopen(path.c_str(), "rb"), fclose);
  if (!file) throw std::runtime_error("scan: cannot open the scanned image " + path);
  fseek(file.get(), 0, SEEK_END);
  const long size = ftell(file.get());
  if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX)
    throw std::runtime_error("scan: cannot tell the size of the scanned image " + path);
  ByteString image;
  resizeLarge(image.storage, static_cast<size_t>(size));
  rewind(file.get());
  // A file that shrank since its size was taken is answered as what was read.
  image.storage.resize(fread(image.storage.data(), 1, image.storage.size(), file.get()));
  return image;
}

void scanToTemporaryFile(Response& response) {
  const std::string path = createTempFile();
  trace("Scan to temporary file: %s\n", path.c_str());
  const std::u16string widePath = widenPath(path);
  if (!ScanToFile(widePath.c_str(), kScanSettingA, kScanSettingB)) {
    // The file stays as the library left it.
    response.out = kRefusalText;
    response.result = kRefusalCode;
    return;
  }
  const ByteString image = readImage(path);
  deleteFile(path);
  trace("Temporary file deleted: %s\n", path.c_str());
  response.out = base64Encode(image.data(), image.count(), resizeLarge);
}

}  // namespace

void scanCommand(const JsonDocument&, Response& response) {
  try {
    scanToTemporaryFile(response);
  } catch (const std::exception& e) {
    trace("===scan: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
}
