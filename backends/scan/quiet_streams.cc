/*
 * Points descriptors 1 and 2 at /dev/null for the life of a QuietStandardStreams object. It keeps
 * close-on-exec copies of both, numbered 3 or above so they never land on 0, 1 or 2, and gives
 * them back on destruction. stdio buffers are flushed before each switch.
 */
#include "backends/scan/quiet_streams.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace scan {
namespace {

// Returns a copy of `fd` that survives redirecting it, or -1.
int SaveDescriptor(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }

void RestoreDescriptor(int saved, int fd) {
  if (saved < 0) return;
  dup2(saved, fd);
  close(saved);
}

}  // namespace

QuietStandardStreams::QuietStandardStreams() {
  fflush(stdout);
  fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_stdout_ = SaveDescriptor(STDOUT_FILENO);
  saved_stderr_ = SaveDescriptor(STDERR_FILENO);
  // A stream is redirected only when its copy exists, so the destructor has something to put back.
  if (saved_stdout_ >= 0) dup2(null, STDOUT_FILENO);
  if (saved_stderr_ >= 0) dup2(null, STDERR_FILENO);
  close(null);
}

QuietStandardStreams::~QuietStandardStreams() {
  fflush(stdout);
  fflush(stderr);
  RestoreDescriptor(saved_stdout_, STDOUT_FILENO);
  RestoreDescriptor(saved_stderr_, STDERR_FILENO);
}

}  // namespace scan
