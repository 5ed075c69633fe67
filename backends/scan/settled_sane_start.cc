// The scan tests link this in place of sane_start (ld --wrap=sane_start).
//
// SANE's test backend fills each frame from a reader thread, and sane_read
// ends that thread with an asynchronous pthread_cancel as soon as it hands
// out the frame's last bytes (sane_cancel does the same mid-frame). A cancel
// that lands while the thread is inside free() leaves its malloc arena
// locked: on its way out the thread blocks on that lock for good, and the
// join in sane_read never returns. Every frame runs that race; a busy
// machine widens it, and a three-pass scan runs it three times per scan.
// No order or option of the SANE calls avoids it, so the tests let the
// reader finish first: every frame they scan is smaller than a pipe holds,
// so the thread writes all of it, frees its buffer and ends on its own
// before the first sane_read, and the later cancel finds nothing to stop.

#include <fcntl.h>
#include <sane/sane.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

extern "C" SANE_Status __real_sane_start(SANE_Handle device);

namespace scan {
namespace {

// The state letter /proc gives thread `tid` of this process ('R', 'S', ...),
// or 0 when the thread has already gone. Read with plain read(): a thread
// ending meanwhile makes it fail with ESRCH, which a stream would throw.
char ThreadState(const std::string& tid) {
  const std::string path = "/proc/self/task/" + tid + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // The number, the name of at most 16 bytes in parentheses, the state.
  char text[64];
  const ssize_t length = read(fd, text, sizeof text);
  close(fd);
  if (length <= 0) return 0;
  const std::string head(text, static_cast<size_t>(length));
  // The name may itself hold ')', but no later field before the state does.
  const size_t name_end = head.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= head.size()) return 0;
  return head[name_end + 2];
}

// Whether a cancel could no longer catch another thread of this process
// holding a lock: each has ended, is a zombie, or sleeps. A sleeping reader
// waits in write() for room in its pipe, where a cancel is harmless. False
// also when the list of threads could not be read whole, as while one ends.
bool OtherThreadsAreSettled() {
  const std::string self = std::to_string(gettid());
  std::error_code error;
  std::filesystem::directory_iterator entry("/proc/self/task", error);
  for (; !error && entry != std::filesystem::directory_iterator();
       entry.increment(error)) {
    const std::string tid = entry->path().filename();
    if (tid == self) continue;
    const char state = ThreadState(tid);
    if (state != 0 && state != 'S' && state != 'Z' && state != 'X')
      return false;
  }
  return !error;
}

}  // namespace
}  // namespace scan

// sane_start, returning only once the reader thread it started has settled.
// A thread that never settles, or a /proc that cannot be read, is left to
// the test's one-minute limit for a scan.
extern "C" SANE_Status __wrap_sane_start(SANE_Handle device) {
  const SANE_Status status = __real_sane_start(device);
  while (!scan::OtherThreadsAreSettled()) usleep(100);
  return status;
}
