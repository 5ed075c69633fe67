// The one answer of a run: the response frame on standard output, and the
// failure exit of the checks around the commands.
#ifndef SEALHOST_HOST_RESPONSE_H_
#define SEALHOST_HOST_RESPONSE_H_

#include <stdint.h>

#include <string>
#include <string_view>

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

// A JSON text as consecutive pieces, so that a large out goes into the frame
// and the trace from where it lies instead of through a copy. Pieces may be
// empty.
struct JsonPieces {
  std::string_view head, body, tail;

  size_t length() const { return head.size() + body.size() + tail.size(); }
};

// Writes one frame to standard output in binary mode and flushes it: the
// four little-endian bytes of the text's `length`, then its pieces in order.
// Write errors are ignored: they change neither the result nor the exit
// status.
void writeResponseFrame(const JsonPieces& text, uint32_t length);

// The failure exit: writes `message` to standard error as it is (up to its
// first zero byte, no line end added), answers the Response (message, code)
// and ends the process with `code` as its exit status. Never returns.
[[noreturn]] void exitWithError(int32_t code, const std::string& message);

#endif  // SEALHOST_HOST_RESPONSE_H_
