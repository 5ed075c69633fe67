/*
 * Runs the SOAP 1.1 decrypt command. The command fetches "data" and "serialNumber", then decrypts
 * inside one guarded region. Success puts the decrypted text in out with result 0. A library
 * refusal gives 401 and its failure text, and a standard exception gives 400 and the exception's
 * message.
 */
#include <exception>
#include <string>

#include "host/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/library_result.h"
#include "host/commands/sealwork.h"
#include "host/parameters.h"
#include "host/trace.h"

namespace {

constexpr int32_t kExceptionCode = 400;
constexpr int32_t kRefusalCode = 401;

void decryptMessage(const char* serialNumber, const std::string& dataText,
                    Response& response) {
  char* decrypted = nullptr;
  uint32_t decryptedCount = 0;
  char* failureText = nullptr;
  // The text's own bytes and count go in with "UTF-8" as the encoding; on return the library fills
  // the decrypted pointer, its count and possibly a failure text.
  const int32_t code =
      CryptHlpSoap11Decrypt(dataText.c_str(), libraryCount(dataText.size()), &decrypted,
                            &decryptedCount, serialNumber, "UTF-8", &failureText);
  // Success includes the library's check of the message's signature.
  if (code == 0) {
    trace("===decryptXmlSoap: verified ok\n");
    // The decrypted text is read by its returned count.
    response.out = takeTerminatedText(decrypted, decryptedCount);
    traceTextLine("===decryptXmlSoap: decrypted data: ", response.out.c_str());
    response.result = 0;
  } else {
    // orNull lets the trace print even when the library gave no failure text.
    trace("===decryptXmlSoap: failed to decrypt: %s\n", orNull(failureText));
    response.out = createFailureText("decryptXmlSoap: failed to decrypt: ", failureText);
    response.result = kRefusalCode;
  }
}

void decryptXmlSoap(const char* data, const char* serialNumber, Response& response) {
  // The copy is taken before the guarded region, so the library works on a std::string whose
  // c_str() and size() agree.
  const std::string dataText = data;
  try {
    decryptMessage(serialNumber, dataText, response);
  } catch (const std::exception& e) {
    trace("===decryptXmlSoap: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
}

}  // namespace

void fssDecryptXmlCommand(const JsonDocument& request, Response& response) {
  // "data" is fetched before "serialNumber", so when both are missing the missing "data" is the
  // one reported.
  const char* data = getRequiredParam(request, "data");
  const char* serialNumber = getRequiredParam(request, "serialNumber");
  decryptXmlSoap(data, serialNumber, response);
}
