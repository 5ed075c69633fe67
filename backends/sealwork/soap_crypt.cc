// SOAP 1.1 messages signed and encrypted for one recipient, and opened again.
#include "backends/sealwork/library_call.h"
#include "backends/sealwork/serial.h"
#include "backends/sealwork/soap.h"
#include "backends/sealwork/store.h"
#include "backends/sealwork/xml_encryption.h"
#include "backends/sealwork/xml_message.h"
#include "backends/sealwork/xml_signature.h"

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

namespace sealwork {
namespace {

// The meaning of CryptHlpSoap11Encrypt's flags.
enum EncryptFlags : int32_t {
  kEncryptOnly = 0,        // the Body is encrypted, not signed
  kSignThenEncrypt = 1,    // the Body is signed, then its content encrypted
};

// d2i_X509 advances `cursor` past what it consumed, so comparing it with der + count refuses
// trailing bytes, such as DER followed by "x". A null, empty or over-INT32_MAX input is never
// parsed, leaving `*out` empty and refused below.
Status ParseRecipient(const unsigned char* der, uint32_t count, X509Ptr* out) {
  const unsigned char* cursor = der;
  if (der != nullptr && count != 0 && count <= static_cast<uint32_t>(INT32_MAX)) {
    out->reset(d2i_X509(nullptr, &cursor, static_cast<long>(count)));
  }
  if (!*out || cursor != der + count) {
    return Status::Refuse(kBadMessage,
                          "The recipient certificate is not one DER-encoded "
                          "X.509 certificate." + OpenSslReason());
  }
  return Status{};
}

// Parses a SOAP 1.1 message and finds its Body.
Status ParseSoapMessage(const char* message, uint32_t count, XmlDocPtr* document,
                        xmlNodePtr* body) {
  const Status status = ParseMessage(message, count, document);
  if (!status.ok()) return status;
  return FindSoapBody(document->get(), body);
}

// `signer` points into the local `store`, and is used only before the store goes out of scope.
Status SignBody(xmlDocPtr document, xmlNodePtr body, const char* serial) {
  Store store;
  const StoredCertificate* signer = nullptr;
  Status status = FindPersonalKeyHolder(serial, &store, &signer);
  if (!status.ok()) return status;
  // Existing wsu:Id values of the message are registered, and duplicates refused, before
  // SignElement adds or refers to the Body's Id.
  status = RegisterWsuIds(document);
  if (!status.ok()) return status;
  return SignElement(document, body, *signer);
}

// Checks run in order: result address, flags, encoding, recipient, then the message; nothing is
// signed or encrypted until all have passed. `serial` is used only when signing, so callers pass
// "" with flags 0.
Status Encrypt(const char* message, uint32_t count, char** out,
               uint32_t* out_count, const char* serial, const char* encoding,
               const unsigned char* certificate, uint32_t certificate_count,
               int32_t flags) {
  if (out == nullptr || out_count == nullptr) {
    return Status::Refuse(kBadArgument, "The result address is null.");
  }
  // Only 0 and 1 are accepted; for example 2 is refused before the recipient is even parsed.
  if (flags != kEncryptOnly && flags != kSignThenEncrypt) {
    return Status::Refuse(kBadArgument,
                          "The encryption flags " + std::to_string(flags) +
                              " are unknown; 1 signs the Body before "
                              "encrypting it, 0 only encrypts it.");
  }
  Status status = CheckUtf8(encoding);
  if (!status.ok()) return status;
  X509Ptr recipient;
  status = ParseRecipient(certificate, certificate_count, &recipient);
  if (!status.ok()) return status;
  XmlDocPtr document;
  xmlNodePtr body = nullptr;
  status = ParseSoapMessage(message, count, &document, &body);
  if (!status.ok()) return status;
  if (flags == kSignThenEncrypt) {
    status = SignBody(document.get(), body, serial);
    if (!status.ok()) return status;
  }
  // Only the Body's content is encrypted; the Body element, with any wsu:Id the signature refers
  // to, stays in clear.
  status = EncryptContent(document.get(), body, recipient.get());
  if (!status.ok()) return status;
  return HandOverMessage(document.get(), true, out, out_count);
}

// The same store gives both the recipient's key and the CA certificates against which the signer
// is then checked.
Status Decrypt(const char* message, uint32_t count, char** out,
               uint32_t* out_count, const char* serial, const char* encoding) {
  if (out == nullptr || out_count == nullptr) {
    return Status::Refuse(kBadArgument, "The result address is null.");
  }
  Status status = CheckUtf8(encoding);
  if (!status.ok()) return status;
  Store store;
  const StoredCertificate* recipient = nullptr;
  status = FindPersonalKeyHolder(serial, &store, &recipient);
  if (!status.ok()) return status;
  XmlDocPtr document;
  xmlNodePtr body = nullptr;
  status = ParseSoapMessage(message, count, &document, &body);
  if (!status.ok()) return status;
  // A key that does not fit, or a changed ciphertext, fails here, before any signature is looked
  // at.
  status = DecryptContent(body, *recipient);
  if (!status.ok()) return status;
  // Registered only after decryption, because wsu:Id attributes inside the ciphertext cannot be
  // seen before it.
  status = RegisterWsuIds(document.get());
  if (!status.ok()) return status;
  // Verification follows decryption, so the signature covers the plaintext Body, not the
  // ciphertext.
  status = VerifyElementSignature(document.get(), body, store);
  if (!status.ok()) return status;
  // Exclusive C14N without comments, as this library signs, leaves comments
  // outside the signature: a reader of the verified Body must not meet
  // them, where they could split a text ("1<!---->00") unseen by the
  // signer. Processing instructions are signed, and stay.
  RemoveComments(body);
  return HandOverMessage(document.get(), true, out, out_count);
}

}  // namespace
}  // namespace sealwork

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Encrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      const unsigned char* certificate,
                      uint32_t certificateCount, int32_t flags,
                      char** outFailureText) {
  using namespace sealwork;
  // `call` lives until the return, so the whole of Encrypt runs while it is in place; if it is not
  // ready, its own status is reported instead.
  LibraryCall call;
  if (!call.ready().ok()) return Report(call.ready(), outFailureText);
  return Report(Encrypt(message, messageCount, outResult, outResultCount,
                        serialNumber, encoding, certificate, certificateCount,
                        flags),
                outFailureText);
}

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Decrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      char** outFailureText) {
  using namespace sealwork;
  // As in CryptHlpSoap11Encrypt, the call is refused through Report when `call` is not ready.
  LibraryCall call;
  if (!call.ready().ok()) return Report(call.ready(), outFailureText);
  return Report(Decrypt(message, messageCount, outResult, outResultCount,
                        serialNumber, encoding),
                outFailureText);
}
