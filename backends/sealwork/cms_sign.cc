// Detached CMS signatures over bytes taken as they are.
#include <openssl/cms.h>
#include <openssl/err.h>

#include "backends/sealwork/library_call.h"
#include "backends/sealwork/owned.h"
#include "backends/sealwork/serial.h"
#include "backends/sealwork/store.h"

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

namespace sealwork {
namespace {

// Binary content: the bytes are signed exactly as given, never as MIME text.
constexpr unsigned int kFlags =
    CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;

// CMS_PARTIAL builds the structure with no signer. The one signer is then added with SHA-256, and
// CMS_final reads the content and signs. CMS_DETACHED leaves the content out, so der holds only
// the signature structure. A failure in any step is reported with the signer's file and OpenSSL's
// reason.
Status SignDetached(const StoredCertificate& signer, const unsigned char* data,
                    uint32_t count, std::string* der) {
  // When count is 0, the memory BIO is built over this static byte with length 0, so a null data
  // pointer is never handed to BIO_new_mem_buf.
  static const unsigned char kNothing = 0;
  BioPtr content(BIO_new_mem_buf(count != 0 ? data : &kNothing,
                                 static_cast<int>(count)));
  CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
  if (!content || !cms ||
      CMS_add1_signer(cms.get(), signer.certificate.get(), signer.key.get(),
                      EVP_sha256(), kFlags) == nullptr ||
      CMS_final(cms.get(), content.get(), nullptr, kFlags) != 1) {
    return Status::Refuse(kCryptoFailure,
                          "The data could not be signed with the key of " +
                              signer.file + "." + OpenSslReason());
  }
  // i2d_CMS_ContentInfo allocates the output when bytes starts null. The bytes are copied into der
  // and then released with OPENSSL_free.
  unsigned char* bytes = nullptr;
  const int size = i2d_CMS_ContentInfo(cms.get(), &bytes);
  if (size <= 0) {
    return Status::Refuse(kCryptoFailure, "The signature could not be encoded." +
                                              OpenSslReason());
  }
  der->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  OPENSSL_free(bytes);
  return Status{};
}

// Arguments are checked before the store is opened. Null result addresses, or null data with a
// nonzero count, are refused. The count is capped at INT32_MAX because it is later cast to the int
// length of BIO_new_mem_buf. Next it opens the personal store, finds the key holder for serial,
// signs, and hands the DER over.
Status Sign(const char* serial, const unsigned char* data, uint32_t count,
            unsigned char** out, uint32_t* out_count) {
  if (out == nullptr || out_count == nullptr ||
      (data == nullptr && count != 0)) {
    return Status::Refuse(kBadArgument, "The data or result address is null.");
  }
  if (count > static_cast<uint32_t>(INT32_MAX)) {
    return Status::Refuse(kBadArgument, "The data is larger than 2 GiB.");
  }
  Store store;
  Status status = OpenStore(kPersonalStore, &store);
  if (!status.ok()) return status;
  const StoredCertificate* signer = nullptr;
  status = FindKeyHolder(store, serial, &signer);
  if (!status.ok()) return status;
  std::string der;
  status = SignDetached(*signer, data, count, &der);
  if (!status.ok()) return status;
  char* bytes = nullptr;
  status = HandOver(der.data(), der.size(), false, &bytes, out_count);
  // *out is set only when HandOver succeeds, so a failure leaves the caller's pointer as it was.
  if (status.ok()) *out = reinterpret_cast<unsigned char*>(bytes);
  return status;
}

}  // namespace
}  // namespace sealwork

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSign(const char* serialNumber, const unsigned char* data,
             uint32_t dataCount, unsigned char** outSignature,
             uint32_t* outSignatureCount, char** outFailureText) {
  using namespace sealwork;
  // The call's readiness is checked before any work is done. A readiness failure and Sign's status
  // both pass through Report with outFailureText, and Report's result is the returned code.
  LibraryCall call;
  if (!call.ready().ok()) return Report(call.ready(), outFailureText);
  return Report(Sign(serialNumber, data, dataCount, outSignature,
                     outSignatureCount),
                outFailureText);
}
