#include "host/response.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "host/escaped_bytes.h"
#include "host/json.h"
#include "host/platform.h"
#include "host/trace.h"

namespace {

// Whether the writer would copy `text` into the JSON text unchanged.
bool needsNoEscape(const char* text, size_t length) {
  size_t i = 0;
  for (; length - i >= 8; i += 8)
    if (hasEscapedByte(text + i)) return false;
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

void traceAndWrite(const JsonPieces& text) {
  const size_t length = text.length();
  if (length > std::numeric_limits<uint32_t>::max())
    throw std::length_error("createJsonResult: JSON text longer than 4 GiB");
  trace("===out message===(%" PRIu32 ") ", static_cast<uint32_t>(length));
  for (std::string_view piece : {text.head, text.body, text.tail})
    if (!piece.empty()) traceText(piece.data(), piece.size());
  trace("\n");
  writeResponseFrame(text, static_cast<uint32_t>(length));
}

// The JSON text of an out that needs no escape is the out between a fixed
// head and tail: the writer's bytes, with the out never copied.
void answerPlain(int32_t result, const char* out, size_t outLength) {
  const std::string tail = "\",\"result\":" + std::to_string(result) + "}";
  traceAndWrite({"{\"out\":\"", std::string_view(out, outLength), tail});
}

void answerEscaped(int32_t result, const char* out, size_t outLength) {
  // Room for the most the writer can ask for: it reserves six characters
  // for each byte of out (an escape \u00XX) before it writes the string.
  // Only what it writes is ever touched, so the text is written once, into
  // memory asked for once.
  JsonStringBuffer json;
  const size_t room = largeBlockSize(sizeof "{\"out\":" + 2 + 6 * outLength +
                                     sizeof ",\"result\":-2147483648}");
  json.Reserve(room);
  adviseLargePages(const_cast<char*>(json.GetString()), room);
  JsonWriter writer(json);
  writer.StartObject();
  writer.Key("out");
  writer.String(out, static_cast<rapidjson::SizeType>(outLength));
  writer.Key("result");
  writer.Int(result);
  writer.EndObject();
  traceAndWrite({std::string_view(json.GetString(), json.GetSize()), {}, {}});
}

}  // namespace

void createJsonResult(int32_t result, const std::string& out) {
  const size_t outLength = strlen(out.c_str());
  trace("Create json result: res=%" PRId32 " out=", result);
  traceText(out.c_str(), outLength);
  trace("\n");
  if (outLength > std::numeric_limits<rapidjson::SizeType>::max())
    throw std::length_error("createJsonResult: out longer than 4 GiB");
  if (needsNoEscape(out.c_str(), outLength))
    answerPlain(result, out.c_str(), outLength);
  else
    answerEscaped(result, out.c_str(), outLength);
}

void writeResponseFrame(const JsonPieces& text, uint32_t length) {
  char prefix[4];
  for (size_t i = 0; i < sizeof prefix; ++i)
    prefix[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  setBinaryMode(stdout);
  fwrite(prefix, 1, sizeof prefix, stdout);
  for (std::string_view piece : {text.head, text.body, text.tail})
    if (!piece.empty()) fwrite(piece.data(), 1, piece.size(), stdout);
  fflush(stdout);
}

void exitWithError(int32_t code, const std::string& message) {
  fputs(message.c_str(), stderr);
  fflush(stderr);
  createJsonResult(code, message);
  exit(code);
}
