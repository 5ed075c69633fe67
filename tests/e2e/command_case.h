// One request to a library command, run against the stand-ins, with all that
// the run must show: response, trace, exit status and the library calls.
#ifndef SEALHOST_TESTS_E2E_COMMAND_CASE_H_
#define SEALHOST_TESTS_E2E_COMMAND_CASE_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/host_run.h"

namespace sealhost_test {

// A request object of string members, given as their JSON texts (escapes
// already written), in order.
std::string requestJson(const std::vector<std::pair<std::string, std::string>>& members);

struct CommandCase {
  std::string what;      // names the case in failure messages
  std::string scenario;  // the stand-ins' scenario lines
  std::string body;      // the request JSON
  std::string lines;     // the trace between "Start command" and "Finish command"
  int32_t result = 0;
  std::string out;                 // as the host holds it
  std::vector<std::string> calls;  // the stand-ins' log, in order
};

// Runs `c` through a frame on stdin and checks everything it names.
void expectCommand(HostRun& host, const std::string& command, const CommandCase& c);

}  // namespace sealhost_test

#endif  // SEALHOST_TESTS_E2E_COMMAND_CASE_H_
