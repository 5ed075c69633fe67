// The one answer of a run: the response frame on standard output, and the
// failure exit of the checks around the commands.
#ifndef SEALHOST_HOST_RESPONSE_H_
#define SEALHOST_HOST_RESPONSE_H_

#include <stdint.h>

#include <string>

// What a command leaves for the response: the out text (bytes after its first
// zero byte are never answered) and the result code, which is also the exit
// status.
struct Response {
  std::string out;
  int32_t result = 0;
};

// Traces "Create json result: res=%i out=%s\n", builds the JSON text
// {"out":"<out escaped>","result":<result>} compactly with out cut at its
// first zero byte, traces "===out message===(%lu) %s\n" with its length and
// the text, and writes it as one frame (writeResponseFrame). Both trace lines
// go out before the frame's first byte. Throws std::bad_alloc when memory
// runs out and std::length_error for a JSON text that a 32-bit length cannot
// frame; nothing has reached standard output then.
void createJsonResult(int32_t result, const std::string& out);

// Writes one frame to standard output in binary mode and flushes it. `frame`
// holds four bytes of room, then the `length` bytes of the JSON text; the
// room is filled with the little-endian length, so the frame goes out in one
// write from the buffer the text was built in. Write errors are ignored: they
// change neither the result nor the exit status.
void writeResponseFrame(char* frame, uint32_t length);

// The failure exit: writes `message` to standard error as it is (up to its
// first zero byte, no line end added), answers the Response (message, code)
// and ends the process with `code` as its exit status. Never returns.
[[noreturn]] void exitWithError(int32_t code, const std::string& message);

#endif  // SEALHOST_HOST_RESPONSE_H_
