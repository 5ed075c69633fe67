#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <linux/mman.h>  // MADV_COLLAPSE, newer than the C library's headers
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "host/platform.h"

void preparePlatform() { signal(SIGPIPE, SIG_IGN); }

void setBinaryMode(FILE*) {}

namespace {

std::string temporaryFolder() {
  const char* folder = getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

std::string createTempFile() {
  const std::string folder = temporaryFolder();
  std::string name = folder;
  if (name.back() != '/') name += '/';
  name += "qevXXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());  // O_EXCL, mode 0600
  if (fd < 0)
    throw std::runtime_error("cannot create a temporary file in " + folder +
                             ": " + strerror(errno));
  close(fd);
  return pattern.data();
}

std::u16string widenPath(const std::string& path) {
  std::u16string wide;
  wide.reserve(path.size());
  for (unsigned char byte : path) wide.push_back(byte);
  return wide;
}

void deleteFile(const std::string& path) { unlink(path.c_str()); }

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

// The allocator writes its header into the block's first page before any
// advice can be given, and a large page with one small page in it stays
// small pages for good: 512 faults instead of one. Made a large page now,
// while it holds little, it costs the copy of that little.
void collapseFirstLargePage(uintptr_t data, uintptr_t begin, uintptr_t end) {
  const uintptr_t first = data & ~(kLargePage - 1);
  if (first >= begin && end - first >= kLargePage)
    madvise(reinterpret_cast<void*>(first), kLargePage, MADV_COLLAPSE);
}

}  // namespace

void adviseLargePages(void* data, size_t size) {
  if (size < kLargePage) return;
  // Every page the buffer touches, so that a mapping of its own (as malloc
  // makes for large blocks) keeps one set of flags: split in two, it could
  // no longer grow in place by mremap, and realloc would copy it.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  collapseFirstLargePage(reinterpret_cast<uintptr_t>(data), begin, end);
}

size_t largeBlockSize(size_t size) {
  // glibc's header is 16 bytes; the rest of the allowance is margin.
  constexpr size_t kAllocatorHeader = 64;
  if (size < kLargePage || size > SIZE_MAX - 2 * kLargePage) return size;
  const size_t pages = (size + kAllocatorHeader + kLargePage - 1) / kLargePage;
  return pages * kLargePage - kAllocatorHeader;
}

void resizeLarge(std::string& text, size_t size) {
  // The string asks for one byte more than its capacity, for its zero.
  text.reserve(largeBlockSize(size + 1) - 1);
  // The whole block: advice for a part would split the mapping, and the
  // large page across the split would be small pages.
  adviseLargePages(text.data(), text.capacity() + 1);
  text.resize(size);
}
