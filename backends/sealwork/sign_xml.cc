// Signing one element of a SOAP message chosen by an XPath expression.
#include "backends/sealwork/library_call.h"
#include "backends/sealwork/serial.h"
#include "backends/sealwork/soap.h"
#include "backends/sealwork/store.h"
#include "backends/sealwork/xml_message.h"
#include "backends/sealwork/xml_signature.h"

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

namespace sealwork {
namespace {

// Both result addresses are checked before any work. The signer is found in the personal store
// before the message is parsed, so an unknown serial is refused without reading the message.
// wsu:Id attributes are registered after the element is chosen and before SignElement runs. Each
// refusal returns before HandOver, so this function never writes to `out` or `out_count` when it
// fails.
Status SignXml(const char* serial, const char* xpath, const char* message,
               uint32_t count, char** out, uint32_t* out_count) {
  if (out == nullptr || out_count == nullptr) {
    return Status::Refuse(kBadArgument, "The result address is null.");
  }
  Store store;
  Status status = OpenStore(kPersonalStore, &store);
  if (!status.ok()) return status;
  const StoredCertificate* signer = nullptr;
  status = FindKeyHolder(store, serial, &signer);
  if (!status.ok()) return status;
  XmlDocPtr document;
  status = ParseMessage(message, count, &document);
  if (!status.ok()) return status;
  xmlNodePtr element = nullptr;
  status = SelectOneElement(document.get(), xpath, &element);
  if (!status.ok()) return status;
  status = RegisterWsuIds(document.get());
  if (!status.ok()) return status;
  status = SignElement(document.get(), element, *signer);
  if (!status.ok()) return status;
  std::string text;
  status = SerializeMessage(document.get(), &text);
  if (!status.ok()) return status;
  return HandOver(text.data(), text.size(), false, out, out_count);
}

}  // namespace
}  // namespace sealwork

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSignXml(const char* serialNumber, const char* xPath,
                const char* message, uint32_t messageCount,
                char** outSignedMessage, uint32_t* outSignedCount,
                char** outFailureText) {
  using namespace sealwork;
  // The call object lives until after Report has run. Its destructor then clears OpenSSL's error
  // queue and gives libxml2's error handlers back to the caller.
  LibraryCall call;
  // A failed start is kept for the whole process, so every later call reports the same refusal.
  if (!call.ready().ok()) return Report(call.ready(), outFailureText);
  return Report(SignXml(serialNumber, xPath, message, messageCount,
                        outSignedMessage, outSignedCount),
                outFailureText);
}
