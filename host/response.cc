#include "host/response.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "host/escaped_bytes.h"
#include "host/platform.h"
#include "host/trace.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

constexpr size_t kLengthBytes = 4;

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

// Traces the JSON text that follows the four bytes of room at `frame` and
// writes the frame.
void traceAndWrite(char* frame, size_t jsonLength) {
  if (jsonLength > std::numeric_limits<uint32_t>::max())
    throw std::length_error("createJsonResult: JSON text longer than 4 GiB");
  trace("===out message===(%" PRIu32 ") ", static_cast<uint32_t>(jsonLength));
  traceText(frame + kLengthBytes, jsonLength);
  trace("\n");
  writeResponseFrame(frame, static_cast<uint32_t>(jsonLength));
}

// The JSON text of an out that needs no escape, put together by hand in a
// buffer of its exact size: the same bytes as the writer's, at the speed of
// a copy, for the large base64 outs.
void answerPlain(int32_t result, const char* out, size_t outLength) {
  static const char kHead[] = "{\"out\":\"";
  const std::string tail = "\",\"result\":" + std::to_string(result) + "}";
  const size_t headLength = sizeof kHead - 1;
  std::string frame;
  resizeLarge(frame, kLengthBytes + headLength + outLength + tail.size());
  char* text = &frame[kLengthBytes];
  memcpy(text, kHead, headLength);
  memcpy(text + headLength, out, outLength);
  memcpy(text + headLength + outLength, tail.data(), tail.size());
  traceAndWrite(&frame[0], frame.size() - kLengthBytes);
}

void answerEscaped(int32_t result, const char* out, size_t outLength) {
  // Room for the most the writer can ask for: it reserves six characters
  // for each byte of out (an escape \u00XX) before it writes the string.
  // Only what it writes is ever touched, so the text is written once, into
  // memory asked for once.
  rapidjson::StringBuffer frame;
  const size_t room = largeBlockSize(kLengthBytes + sizeof "{\"out\":" + 2 +
                                     6 * outLength + sizeof ",\"result\":-2147483648}");
  frame.Reserve(room);
  adviseLargePages(const_cast<char*>(frame.GetString()), room);
  for (size_t i = 0; i < kLengthBytes; ++i) frame.Put('\0');
  rapidjson::Writer<rapidjson::StringBuffer> writer(frame);
  writer.StartObject();
  writer.Key("out");
  writer.String(out, static_cast<rapidjson::SizeType>(outLength));
  writer.Key("result");
  writer.Int(result);
  writer.EndObject();
  traceAndWrite(const_cast<char*>(frame.GetString()), frame.GetSize() - kLengthBytes);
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

void writeResponseFrame(char* frame, uint32_t length) {
  for (size_t i = 0; i < kLengthBytes; ++i)
    frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  setBinaryMode(stdout);
  fwrite(frame, 1, kLengthBytes + size_t{length}, stdout);
  fflush(stdout);
}

void exitWithError(int32_t code, const std::string& message) {
  fputs(message.c_str(), stderr);
  fflush(stderr);
  createJsonResult(code, message);
  exit(code);
}
