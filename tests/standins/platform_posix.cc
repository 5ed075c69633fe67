#include "tests/standins/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "tests/standins/path_units.h"

namespace standin {
namespace {

// The size of this process's address space in bytes, 0 when unknown.
uint64_t addressSpaceSize() {
  // The first field of /proc/self/statm is the program's total size in pages.
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  // A failed read gives 0, which lowerAddressSpaceLimit treats as fatal.
  if (!(statm >> pages)) return 0;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

void lowerAddressSpaceLimit(uint64_t headroom) {
  uint64_t size = addressSpaceSize();
  rlimit limit{};
  if (size == 0 || getrlimit(RLIMIT_AS, &limit) != 0) {
    fprintf(stderr, "stand-in: cannot read the address-space size\n");
    abort();
  }
  rlim_t wanted = static_cast<rlim_t>(size + headroom);
  // The soft limit may not exceed a finite hard limit, so a wanted size at or above it is clamped
  // to the hard limit.
  if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) {
    limit.rlim_cur = wanted;
  } else {
    limit.rlim_cur = limit.rlim_max;
  }
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    fprintf(stderr, "stand-in: cannot lower the address-space limit\n");
    abort();
  }
}

FILE* openForWritingAt(const char16_t* path) {
  std::optional<std::string> name = unitsToBytes(path);
  return name ? fopen(name->c_str(), "wb") : nullptr;
}

bool removeFileAt(const char16_t* path) {
  std::optional<std::string> name = unitsToBytes(path);
  return name && remove(name->c_str()) == 0;
}

void holdFileAt(const char16_t*) {}

}  // namespace standin
