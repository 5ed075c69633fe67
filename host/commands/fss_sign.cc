/*
 * Serves the fssSign command. It requires format "XMLDsig" and type "attached", then has
 * CryptHlpSignXml sign the "data" XML at the node that "xPath" selects, using the certificate of
 * "serialNumber". A success answers every counted byte of the signed message with result 0. A
 * refusal answers the failure text and 201. A standard exception answers its message and 200;
 * examples are a null result with a nonzero count, or a message longer than 32 bits can count. The
 * final result code is traced on every path that returns.
 */
#include <string.h>

#include <exception>
#include <string>

#include "host/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/library_result.h"
#include "host/commands/sealwork.h"
#include "host/parameters.h"
#include "host/trace.h"

namespace {

constexpr int32_t kExceptionCode = 200;
constexpr int32_t kRefusalCode = 201;

// The message is the text of "data" up to its first zero byte, count and
// bytes alike.
void signMessage(const char* serialNumber, const char* xPath, const char* message,
                 size_t messageLength, Response& response) {
  char* signedMessage = nullptr;
  uint32_t signedCount = 0;
  char* failureText = nullptr;
  const int32_t code =
      CryptHlpSignXml(serialNumber, xPath, message, libraryCount(messageLength),
                      &signedMessage, &signedCount, &failureText);
  if (code == 0) {
    // Unlike the encryption result, this count holds no terminator, so every counted byte is kept.
    response.out = takeCountedText(signedMessage, signedCount);
    traceTextLine("signXmlDsigSoap: signed data: ", response.out.c_str());
    response.result = 0;
  } else {
    trace("signXmlDsigSoap: failed to sign: %s\n", orNull(failureText));
    response.out = createFailureText("signXmlDsigSoap: failed to sign: ", failureText);
    response.result = kRefusalCode;
  }
}

void signXmlDsigSoap(const char* serialNumber, const char* xPath, const char* data,
                     Response& response) {
  // The length is taken up to the first zero byte, so anything after it is never signed.
  const size_t messageLength = strlen(data);
  try {
    signMessage(serialNumber, xPath, data, messageLength, response);
  } catch (const std::exception& e) {
    trace("signXmlDsigSoap: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
  trace("signXmlDsigSoap: exit with result: %i\n", response.result);
}

}  // namespace

void fssSignCommand(const JsonDocument& request, Response& response) {
  const char* format = getRequiredParam(request, "format");
  const char* type = getRequiredParam(request, "type");
  const char* data = getRequiredParam(request, "data");
  const char* serialNumber = getRequiredParam(request, "serialNumber");
  const char* xPath = getRequiredParam(request, "xPath");
  requireFormat("fssSign", format, type, "XMLDsig", "attached");
  signXmlDsigSoap(serialNumber, xPath, data, response);
}
