/*
 * Serves the fssEncryptXml command. It takes "data", "serialNumber" and "fssCert" from the
 * request, decodes the base64 certificate and has CryptHlpSoap11Encrypt encrypt the data, signing
 * the Body first. A success answers the result text without its counted terminator, with result 0.
 * A library refusal answers a failure text and 301. Any standard exception thrown on the way
 * answers its message and 300; such exceptions come from decoding, a text longer than 32 bits can
 * count, or a result count that breaks the contract.
 */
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

constexpr int32_t kExceptionCode = 300;
constexpr int32_t kRefusalCode = 301;
// What the library is asked to do besides encrypting: sign the Body first.
constexpr int32_t kSignBeforeEncrypting = 1;

void encryptMessage(const char* serialNumber, const std::string& dataText,
                    const std::string& certificateText, Response& response) {
  // The decoded certificate is followed by one uncounted zero byte.
  const ByteString certificate = base64Decode(certificateText);
  char* encrypted = nullptr;
  uint32_t encryptedCount = 0;
  char* failureText = nullptr;
  // The message count leaves out the terminating zero. libraryCount throws length_error past 32
  // bits, which encryptXmlSoap answers with 300.
  const int32_t code = CryptHlpSoap11Encrypt(
      dataText.c_str(), libraryCount(dataText.size()), &encrypted, &encryptedCount,
      serialNumber, "utf-8", certificate.data(), certificate.count(),
      kSignBeforeEncrypting, &failureText);
  if (code == 0) {
    trace("===encryptXmlSoap: encrypted\n");
    // This count includes the terminator, so it is dropped: a count of 5 yields the 4 bytes before
    // the zero.
    response.out = takeTerminatedText(encrypted, encryptedCount);
    traceTextLine("===encryptXmlSoap: encrypted data: ", response.out.c_str());
    response.result = 0;
  } else {
    trace("===encryptXmlSoap: test\n");
    trace("===encryptXmlSoap: failed to encrypt: %s\n", orNull(failureText));
    response.out = createFailureText("enncryptXmlSoap: failed to encrypt: ", failureText);
    response.result = kRefusalCode;
  }
}

void encryptXmlSoap(const char* data, const char* serialNumber, const char* fssCert,
                    Response& response) {
  // The copies are made before the try, so a bad_alloc here reaches main rather than being
  // answered with 300.
  const std::string dataText = data;
  const std::string certificateText = fssCert;
  try {
    encryptMessage(serialNumber, dataText, certificateText, response);
  } catch (const std::exception& e) {
    trace("===encryptXmlSoap: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
}

}  // namespace

void fssEncryptXmlCommand(const JsonDocument& request, Response& response) {
  const char* data = getRequiredParam(request, "data");
  const char* serialNumber = getRequiredParam(request, "serialNumber");
  const char* fssCert = getRequiredParam(request, "fssCert");
  encryptXmlSoap(data, serialNumber, fssCert, response);
}
