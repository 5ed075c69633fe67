#include "host/request.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "host/json_depth.h"
#include "host/platform.h"
#include "host/response.h"
#include "host/trace.h"
#include "rapidjson/error/en.h"

namespace {

constexpr int32_t kResultBadJson = 9;

// Up to this depth RapidJSON's recursive parser runs, as fast as it is; a
// deeper request would overflow the stack (1 MiB on a Windows main thread),
// so it goes to the iterative parser, which gives the same verdict.
constexpr size_t kRecursiveParseDepth = 1000;

// What is asked for before any byte has arrived: a length that lies costs no
// more than this until the bytes themselves come.
constexpr size_t kFirstCapacity = size_t{1} << 20;

// A large request gets large pages for the room not written yet. The advice
// covers the whole block, so that its next growth stays in place.
void growTo(RequestBytes& bytes, size_t capacity) {
  const size_t size = largeBlockSize(capacity + 1);
  void* grown = realloc(bytes.data.get(), size);
  if (!grown) throw std::bad_alloc();
  bytes.data.release();
  bytes.data.reset(static_cast<char*>(grown));
  adviseLargePages(bytes.data.get(), size);
}

// Reads from `stream` until `limit` bytes, its end or an error. Room for the
// `sizeGuess` bytes expected is taken only once the first kFirstCapacity bytes
// have come, so a guess that is no size (a directory's end offset, say) is
// never asked of the allocator; past the guess the room doubles while bytes
// keep coming.
RequestBytes readUpTo(FILE* stream, size_t limit, size_t sizeGuess) {
  RequestBytes bytes;
  size_t capacity = std::min({kFirstCapacity, sizeGuess, limit});
  growTo(bytes, capacity);
  for (;;) {
    if (bytes.count == capacity) {
      if (capacity == limit) break;
      const size_t next = sizeGuess > capacity           ? sizeGuess
                          : capacity > (limit - capacity) ? limit
                                                          : capacity * 2;
      capacity = std::min(next, limit);
      growTo(bytes, capacity);
    }
    const size_t wanted = capacity - bytes.count;
    const size_t got = fread(bytes.data.get() + bytes.count, 1, wanted, stream);
    bytes.count += got;
    if (got < wanted) break;
  }
  bytes.data[bytes.count] = '\0';
  return bytes;
}

RequestBytes noBytes() {
  RequestBytes bytes;
  growTo(bytes, 0);
  bytes.data[0] = '\0';
  return bytes;
}

uint32_t readFrameLength() {
  unsigned char prefix[4];
  if (fread(prefix, 1, sizeof prefix, stdin) != sizeof prefix) return 0;
  return uint32_t{prefix[0]} | uint32_t{prefix[1]} << 8 |
         uint32_t{prefix[2]} << 16 | uint32_t{prefix[3]} << 24;
}

// The file's size where it can be told, as a first guess of the room needed.
size_t sizeHint(FILE* file) {
  if (fseek(file, 0, SEEK_END) != 0) return kFirstCapacity;
  const long size = ftell(file);
  rewind(file);
  return size >= 0 ? static_cast<size_t>(size) + 1 : kFirstCapacity;
}

// RapidJSON 1.1.0 calls an unescaped control character in a string an invalid
// escape; at such an offset the request holds the control character itself,
// where a real invalid escape has its backslash.
//
// The parse runs in place, where no byte at or after the error's offset has
// been written yet, so the check reads the request as it came.
unsigned parseErrorCode(unsigned code, size_t offset, const RequestBytes& bytes) {
  if (code == rapidjson::kParseErrorStringEscapeInvalid && offset < bytes.count &&
      static_cast<unsigned char>(bytes.data[offset]) < 0x20)
    return rapidjson::kParseErrorStringInvalidEncoding;
  return code;
}

// RapidJSON's stream over a counted text skips each byte of a UTF-8
// byte-order mark that stands in its place, one by one (EF BB BF, and so
// also EF BF or a lone BB); its offsets count the skipped bytes. The
// in-place parse skips nothing, so the same bytes are skipped here.
size_t byteOrderMarkBytes(const RequestBytes& bytes) {
  static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
  size_t skipped = 0;
  for (unsigned char byte : kMark)
    if (skipped < bytes.count && static_cast<unsigned char>(bytes.data[skipped]) == byte)
      ++skipped;
  return skipped;
}

}  // namespace

RequestBytes readRequestFrame() {
  setBinaryMode(stdin);
  const uint32_t length = readFrameLength();
  trace("JSON len: %" PRIu32 "\n", length);
  RequestBytes bytes = readUpTo(stdin, length, kFirstCapacity);
  traceTextLine("JSON: ", bytes.data.get());
  return bytes;
}

RequestBytes readRequestFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return noBytes();
  RequestBytes bytes = readUpTo(file, SIZE_MAX - 1, sizeHint(file));
  fclose(file);
  return bytes;
}

// In place: the document's strings are the request's own bytes, unescaped
// where they stand, so a large request is neither copied nor moved. Every
// verdict and offset is the one of the parse of a counted, read-only text:
// the text ends at its first zero byte for both, the byte-order mark bytes
// are skipped alike and counted back into the offset.
void parseRequest(JsonDocument& document, RequestBytes& bytes) {
  const size_t skipped = byteOrderMarkBytes(bytes);
  char* const text = bytes.data.get() + skipped;
  if (nestingDepth(bytes.data.get(), bytes.count, kRecursiveParseDepth + 1) >
      kRecursiveParseDepth)
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text);
  else
    document.ParseInsitu(text);
  if (document.HasParseError()) {
    const size_t offset = skipped + document.GetErrorOffset();
    exitWithError(kResultBadJson,
                  parseErrorText(parseErrorCode(document.GetParseError(), offset, bytes),
                                 offset));
  }
}

std::string parseErrorText(unsigned code, size_t offset) {
  return std::string("JSON parse error: ") +
         rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(code)) +
         " (" + std::to_string(offset) + ")";
}
