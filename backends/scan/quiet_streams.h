// Keeps what SANE backends print away from the host's standard streams.
#ifndef SEALHOST_BACKENDS_SCAN_QUIET_STREAMS_H_
#define SEALHOST_BACKENDS_SCAN_QUIET_STREAMS_H_

namespace scan {

// Points file descriptors 1 and 2 at /dev/null while it lives and gives them
// back when destroyed. Backends, and libraries they load (net-snmp, for one),
// write messages of their own; the host's stdout carries a binary frame and
// its stderr must stay clean. What the process had buffered in stdio before
// is written first, to where it was meant to go, and what is buffered when
// the streams are given back is thrown away with the rest. A stream that
// cannot be saved is left as it is. Not for processes whose other threads
// print meanwhile: their output would be lost too.
class QuietStandardStreams {
 public:
  QuietStandardStreams();
  ~QuietStandardStreams();
  QuietStandardStreams(const QuietStandardStreams&) = delete;
  QuietStandardStreams& operator=(const QuietStandardStreams&) = delete;

 private:
  int saved_stdout_ = -1;
  int saved_stderr_ = -1;
};

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_QUIET_STREAMS_H_
