// What every run of the host must show, whatever its request.
#ifndef SEALHOST_FUZZ_REQUEST_CHECK_H_
#define SEALHOST_FUZZ_REQUEST_CHECK_H_

#include <stdint.h>

#include <string>

#include "tests/support/child_process.h"

// An empty text when `run` ended as the host promises: no signal; standard
// output exactly one frame, its four little-endian length bytes counting the
// rest exactly; the rest a JSON text that RapidJSON parses, written compactly,
// of one object with "out" (a string) then "result" (an int) and nothing
// else; an exit status of the result's low 8 bits. Otherwise what broke.
// `*result` is the answered result when the frame could be read.
std::string responseProblem(const sealhost_test::ChildResult& run, int32_t* result);

#endif  // SEALHOST_FUZZ_REQUEST_CHECK_H_
