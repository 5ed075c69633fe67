// Request intake: the request bytes from a frame on standard input or from a
// file, and their parse into the request document.
#ifndef SEALHOST_HOST_REQUEST_H_
#define SEALHOST_HOST_REQUEST_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "host/json.h"

// The raw request: `count` bytes at `data`, plus one uncounted zero byte after
// them so the bytes can be traced as a text.
struct RequestBytes {
  std::unique_ptr<char[], void (*)(void*)> data{nullptr, free};
  size_t count = 0;
};

// Reads one frame from standard input, switched to binary mode first: four
// little-endian length bytes, then the body. Traces "JSON len: %d\n" with the
// announced length (fewer than four length bytes announce 0) and
// "JSON: %s\n" with the body up to its first zero byte. A body cut short is
// taken as the bytes that arrived; memory grows with those bytes, not with
// the announcement. Throws std::bad_alloc when memory runs out.
RequestBytes readRequestFrame();

// Reads the whole file at `path`, in binary. A file that cannot be opened or
// read (a directory, say) gives the bytes that could be read, often none.
// Writes no trace. Throws std::bad_alloc when memory runs out.
RequestBytes readRequestFile(const char* path);

// Parses `bytes` into `document` (UTF-8, default flags: a leading byte-order
// mark skipped, strict JSON, nothing but whitespace after the root, a zero
// byte ending the text). Ends the run through exitWithError with result 9 and
// parseErrorText() when they are not valid JSON. Any nesting depth is
// parsed without deep recursion. The parse runs in place: it rewrites the
// bytes, and the document's strings live in them, so `bytes` must outlive
// `document`. Throws std::bad_alloc when memory runs out.
void parseRequest(JsonDocument& document, RequestBytes& bytes);

// "JSON parse error: <message> (<offset>)", the message being RapidJSON's
// English text for `code` ("Unknown error." past the last code).
std::string parseErrorText(unsigned code, size_t offset);

#endif  // SEALHOST_HOST_REQUEST_H_
