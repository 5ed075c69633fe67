// Runs one program as a child process with exact control over its standard
// streams and environment, for tests that judge a program by what it writes
// and how it ends.
#ifndef SEALHOST_TESTS_SUPPORT_CHILD_PROCESS_H_
#define SEALHOST_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace sealhost_test {

// What a test asks of one run.
struct ChildRun {
  // argv[0] is the program, searched on PATH when it has no slash.
  std::vector<std::string> argv;
  // Bytes written to the child's stdin; stdin is closed after the last one.
  // A child that exits or closes stdin before reading them all is no error.
  std::string input;
  // Closes the child's stdin at once, writing none of `input`.
  bool closeInputAtStart = false;
  // The child's stdout is a pipe whose read end is already closed, so its
  // first write fails with EPIPE or ends it with SIGPIPE.
  bool closeOutputAtStart = false;
  // Variables added to, or overriding those of, this process's environment.
  std::vector<std::pair<std::string, std::string>> setEnv;
  // Variables of this process's environment that the child does not get.
  std::vector<std::string> unsetEnv;
  // When not 0, the child's soft address-space limit (RLIMIT_AS) in bytes,
  // set before the program starts: its mappings past the limit fail. Never
  // above this process's hard limit, which caps it.
  uint64_t addressSpaceLimit = 0;
};

// How one run went.
struct ChildResult {
  std::string out, err;  // every byte the child wrote to stdout and stderr
  int exitCode = -1;     // the exit status when the child exited, else -1
  int signal = 0;        // the signal that ended the child, 0 if it exited
  long maxRssKiB = 0;    // the child's peak resident set size
};

// Runs `run` to completion: feeds stdin while draining stdout and stderr, so
// that outputs of any size in both directions cannot deadlock. The child gets
// default signal dispositions and an empty signal mask whatever this process
// uses. Throws std::system_error when the child cannot be started (a missing
// program included) and std::invalid_argument for an empty argv.
ChildResult runChild(const ChildRun& run);

// The environment a child of `run` gets, as "NAME=value" entries: `base`
// (a null-terminated array such as environ) without the names in
// run.unsetEnv and run.setEnv, followed by run.setEnv in its order.
std::vector<std::string> childEnvironment(const ChildRun& run,
                                          const char* const* base);

}  // namespace sealhost_test

#endif  // SEALHOST_TESTS_SUPPORT_CHILD_PROCESS_H_
