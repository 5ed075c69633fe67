// What the host needs of the operating system, one implementation per
// platform: platform_posix.cc and platform_win32.cc.
#ifndef SEALHOST_HOST_PLATFORM_H_
#define SEALHOST_HOST_PLATFORM_H_

#include <stddef.h>
#include <stdio.h>

#include <string>

// Called once at the start of a run. On POSIX it ignores SIGPIPE, so that a
// caller that closed our standard output cannot end the run by a signal: the
// run still ends with its result as the exit status.
void preparePlatform();

// Switches `stream` to binary mode where the runtime translates line ends
// (Windows); elsewhere it does nothing. The result is not checked: a stream
// that cannot be switched is used as it is.
void setBinaryMode(FILE* stream);

// Creates a new empty file with the name prefix "qev" in the user's temporary
// folder and returns its full 8-bit name. Windows: GetTempPathA and
// GetTempFileNameA. POSIX: the folder named by TMPDIR, else /tmp; the file is
// created exclusively with mode 0600. Throws std::runtime_error naming the
// folder when no file can be made there.
std::string createTempFile();

// The 16-bit form of an 8-bit file name that names the same file: on Windows
// converted from the ANSI code page, on POSIX each byte becomes the unit of the
// same value. Throws std::runtime_error when the name cannot be converted.
std::u16string widenPath(const std::string& path);

// Removes the file; a failure is not reported.
void deleteFile(const std::string& path);

// Asks that the memory of the `size` bytes at `data`, not yet written, be
// backed by large pages where the system offers them: on Linux
// madvise(MADV_HUGEPAGE) over every page it touches, so that the first write
// of a large buffer costs a fraction of the faults of small pages. Does
// nothing for buffers under a large page, nor on Windows. Never fails: advice
// that is refused leaves the memory as it was.
void adviseLargePages(void* data, size_t size);

// What to ask the allocator for when a block of `size` bytes is to be backed
// by large pages. On Linux, from one large page up: `size` rounded up to
// whole large pages, less an allowance for the allocator's own header, so
// that the block gets a mapping of its own that is whole large pages, which
// Linux places on a large-page boundary; an unaligned mapping would leave up
// to a large page of small pages at each end, and a block that grows by
// realloc would leave them at every step. Elsewhere, and below one large
// page, `size` itself. Never less than `size`.
size_t largeBlockSize(size_t size);

// Resizes the empty `text` to `size` zero characters, its storage asked for
// once, as largeBlockSize says, and advised as adviseLargePages says before the first
// write. Throws std::bad_alloc when memory runs out.
void resizeLarge(std::string& text, size_t size);

#endif  // SEALHOST_HOST_PLATFORM_H_
