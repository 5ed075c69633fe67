// Where the end-to-end tests find the program under test and the stand-in
// libraries. The build passes both through the tests' environment, so that
// one test binary serves a native host and one run under a launcher.
#ifndef SEALHOST_TESTS_SUPPORT_HOST_UNDER_TEST_H_
#define SEALHOST_TESTS_SUPPORT_HOST_UNDER_TEST_H_

#include <string>
#include <vector>

namespace sealhost_test {

// The command that runs the host: the words of SEALHOST_LAUNCHER (optional,
// split on spaces, e.g. "wine64") followed by SEALHOST_BINARY. Throws
// std::runtime_error naming the variable when SEALHOST_BINARY is unset or
// empty.
std::vector<std::string> hostCommand();

// The folder holding the stand-in libraries, from SEALHOST_STANDIN_DIR.
// Throws std::runtime_error naming the variable when it is unset or empty.
std::string standinDir();

}  // namespace sealhost_test

#endif  // SEALHOST_TESTS_SUPPORT_HOST_UNDER_TEST_H_
