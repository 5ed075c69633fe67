#include "host/response.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <stdexcept>

#include "host/platform.h"
#include "host/trace.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

constexpr size_t kLengthBytes = 4;

}  // namespace

void createJsonResult(int32_t result, const std::string& out) {
  const size_t outLength = strlen(out.c_str());
  trace("Create json result: res=%" PRId32 " out=", result);
  traceText(out.c_str(), outLength);
  trace("\n");
  if (outLength > std::numeric_limits<rapidjson::SizeType>::max())
    throw std::length_error("createJsonResult: out longer than 4 GiB");

  // Room for the most the writer can ask for: it reserves six characters
  // for each byte of out (an escape \u00XX) before it writes the string.
  // Only what it writes is ever touched, so the text is written once, into
  // memory asked for once.
  rapidjson::StringBuffer frame;
  const size_t room = kLengthBytes + sizeof "{\"out\":" + 2 + 6 * outLength +
                      sizeof ",\"result\":-2147483648}";
  frame.Reserve(room);
  adviseLargePages(const_cast<char*>(frame.GetString()), room);
  for (size_t i = 0; i < kLengthBytes; ++i) frame.Put('\0');
  rapidjson::Writer<rapidjson::StringBuffer> writer(frame);
  writer.StartObject();
  writer.Key("out");
  writer.String(out.c_str(), static_cast<rapidjson::SizeType>(outLength));
  writer.Key("result");
  writer.Int(result);
  writer.EndObject();

  const size_t jsonLength = frame.GetSize() - kLengthBytes;
  if (jsonLength > std::numeric_limits<uint32_t>::max())
    throw std::length_error("createJsonResult: JSON text longer than 4 GiB");
  char* buffer = const_cast<char*>(frame.GetString());
  trace("===out message===(%" PRIu32 ") ", static_cast<uint32_t>(jsonLength));
  traceText(buffer + kLengthBytes, jsonLength);
  trace("\n");
  writeResponseFrame(buffer, static_cast<uint32_t>(jsonLength));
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
