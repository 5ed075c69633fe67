#include <string.h>

#include <exception>
#include <string>

#include "base64/base64.h"
#include "host/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/library_result.h"
#include "host/commands/sealwork.h"
#include "host/parameters.h"
#include "host/trace.h"

namespace {

constexpr int32_t kExceptionCode = 100;
constexpr int32_t kRefusalCode = 101;

// `dataText` is the request's own "data" string, which nothing reads after
// this command: it is decoded where it stands, so a large document costs no
// second buffer of its size. The decoded bytes are followed by one uncounted
// zero byte, as the library expects of its input.
void signDecodedData(const char* serialNumber, char* dataText, Response& response) {
  const uint32_t count = base64DecodeInPlace(dataText, strlen(dataText));
  const unsigned char* const decoded = reinterpret_cast<unsigned char*>(dataText);
  unsigned char* signature = nullptr;
  uint32_t signatureCount = 0;
  char* failureText = nullptr;
  traceTextLine("signCmsDetached: decodedData: ", dataText);
  const int32_t code = CryptHlpSign(serialNumber, decoded, count, &signature,
                                    &signatureCount, &failureText);
  if (code == 0) {
    requireBytes(signature, signatureCount);
    response.out = base64Encode(signature, signatureCount);
    traceTextLine("signCmsDetached: signed data base64: ", response.out.c_str());
    response.result = 0;
  } else {
    trace("signCmsDetached: failed to sign: %s\n", orNull(failureText));
    response.out = createFailureText("signCmsDetached: failed to sign: ", failureText);
    response.result = kRefusalCode;
  }
  trace("signCmsDetached: 1\n");
  if (failureText) CryptHlpFree(failureText);
  trace("signCmsDetached: 2\n");
}

void signCmsDetached(const char* serialNumber, const char* data, Response& response) {
  try {
    // The document's strings are writable memory, the request's bytes
    // themselves since the parse runs in place.
    signDecodedData(serialNumber, const_cast<char*>(data), response);
  } catch (const std::exception& e) {
    trace("signCmsDetached: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
  trace("signCmsDetached: return\n");
}

}  // namespace

void signCommand(const JsonDocument& request, Response& response) {
  const char* format = getRequiredParam(request, "format");
  const char* type = getRequiredParam(request, "type");
  const char* data = getRequiredParam(request, "data");
  const char* serialNumber = getRequiredParam(request, "serialNumber");
  requireFormat("sign", format, type, "CMS", "detached");
  signCmsDetached(serialNumber, data, response);
}
