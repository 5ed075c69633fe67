// A scriptable stand-in for the closed scanner library: it logs the path it
// gets, then writes, deletes or holds the file as the scenario says.
#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/libscan.h"

#include <stdio.h>

#include <optional>
#include <string>

#include "tests/standins/call_log.h"
#include "tests/standins/path_units.h"
#include "tests/standins/platform.h"
#include "tests/standins/scenario.h"

namespace {

// The log's form of the path: quoted bytes, null, or invalid when a unit
// does not fit in a byte.
std::string pathField(const char16_t* path) {
  if (path == nullptr) return "null";
  std::optional<std::string> bytes = standin::unitsToBytes(path);
  return bytes ? standin::quoted(bytes->data(), bytes->size()) : "invalid";
}

bool writeFileAt(const char16_t* path, const std::string& bytes) {
  FILE* file = standin::openForWritingAt(path);
  if (file == nullptr) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

// Copies through one small buffer, so that a large image costs the stand-in
// no memory of its size and the host's own use of memory shows alone.
bool copyFileTo(const char16_t* path, const std::string& source) {
  FILE* from = fopen(source.c_str(), "rb");
  if (from == nullptr) return false;
  FILE* to = standin::openForWritingAt(path);
  bool copied = to != nullptr;
  static char buffer[1 << 16];
  for (size_t got; copied && (got = fread(buffer, 1, sizeof buffer, from)) > 0;)
    copied = fwrite(buffer, 1, got, to) == got;
  copied = copied && !ferror(from);
  fclose(from);
  return to != nullptr && fclose(to) == 0 && copied;
}

void complain(const char* what, const char16_t* path) {
  fprintf(stderr, "stand-in: cannot %s the scan file %s\n", what,
          pathField(path).c_str());
}

}  // namespace

extern "C" unsigned char ScanToFile(const char16_t* path, int32_t a,
                                    int32_t b) {
  standin::Scenario scenario = standin::loadScenario();
  standin::CallLine("ScanToFile")
      .word("path", pathField(path).c_str())
      .number("a", a)
      .number("b", b)
      .append();
  if (scenario.scanWrite && !writeFileAt(path, *scenario.scanWrite)) {
    complain("write", path);
  }
  if (scenario.scanCopy && !copyFileTo(path, *scenario.scanCopy)) {
    complain("copy into", path);
  }
  if (scenario.scanDelete && !standin::removeFileAt(path)) {
    complain("delete", path);
  }
  if (scenario.scanHold) standin::holdFileAt(path);
  if (scenario.memoryLimit) {
    standin::lowerAddressSpaceLimit(*scenario.memoryLimit);
  }
  return scenario.scan;
}
