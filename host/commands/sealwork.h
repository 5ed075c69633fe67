// The closed cryptographic library (sealwork.dll on Windows, libsealwork.so on
// Linux), as far as the host relies on it.
//
// Conventions shared by every function below:
// - Texts are NUL-terminated; counts are exact 32-bit byte counts, a message's
//   count without its terminating zero.
// - Arguments named out... are addresses of host variables that the library
//   sets; the host sets them to null or 0 before each call.
// - The five CryptHlp functions other than CryptHlpFree return 0 on success and
//   any other value on refusal. After a refusal only the failure text is read;
//   it may be null.
// - A result pointer is non-null whenever its count is nonzero. The host does
//   not trust this: it tests every count against its pointer before reading.
// - Ownership: the host hands back only the failure text of CryptHlpSign
//   (CryptHlpFree), the output buffer once its text is copied
//   (xmlCryptBufferFree) and a non-null document handle (xmlCryptFreeDoc).
//   Everything else the library returns stays with the process until it ends.
#ifndef SEALHOST_HOST_COMMANDS_SEALWORK_H_
#define SEALHOST_HOST_COMMANDS_SEALWORK_H_

#include <stdint.h>

#include "host/commands/library_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// An output buffer of the XML save functions. Its first field points to the
// saved, NUL-terminated text; the host reads no other field.
typedef struct xmlCryptBuffer {
  char* content;
} xmlCryptBuffer;

// Lists the certificates of the store named `storeName` ("MY"). On success
// `*outDocument` is an XML document handle, released with xmlCryptFreeDoc.
// A refusal may still leave a handle there, which the host releases as well.
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpX509List(const char* storeName, void** outDocument);

// Makes a detached CMS signature over `dataCount` bytes at `data` (zero bytes
// allowed; one uncounted zero byte follows them) with the certificate whose
// serial number is `serialNumber`. On success `*outSignature` holds
// `*outSignatureCount` signature bytes. `*outFailureText` may be set on either
// path; the host hands a non-null one back through CryptHlpFree.
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSign(const char* serialNumber, const unsigned char* data,
             uint32_t dataCount, unsigned char** outSignature,
             uint32_t* outSignatureCount, char** outFailureText);

// Signs the XML `message` (`messageCount` bytes, NUL-terminated) at the node
// that the XPath expression `xPath` selects. On success `*outSignedMessage`
// holds `*outSignedCount` bytes, all of which are the answer.
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSignXml(const char* serialNumber, const char* xPath,
                const char* message, uint32_t messageCount,
                char** outSignedMessage, uint32_t* outSignedCount,
                char** outFailureText);

// Encrypts the SOAP 1.1 `message` for the recipient certificate (`certificate`,
// `certificateCount` DER bytes, one uncounted zero byte after them), signed by
// the certificate whose serial number is `serialNumber`. `encoding` is
// "utf-8" and `flags` is 1 from the host. On success `*outResultCount` counts
// the result's terminating zero byte too.
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Encrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      const unsigned char* certificate,
                      uint32_t certificateCount, int32_t flags,
                      char** outFailureText);

// Decrypts the SOAP 1.1 `message` with the key of the certificate whose serial
// number is `serialNumber` and verifies its signature; 0 means both held.
// `encoding` is "UTF-8" from the host. The result is counted as for
// CryptHlpSoap11Encrypt.
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Decrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      char** outFailureText);

// Hands a failure text of CryptHlpSign back to the library.
SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL CryptHlpFree(void* text);

// The XML save functions, called in this order by the certificate list:
// create a buffer, open a save context on it ("UTF-8", options 0), save the
// document into it, flush, close; then copy `content` and free the buffer.
SEALHOST_LIBRARY_API xmlCryptBuffer* SEALHOST_LIBRARY_CALL
xmlCryptBufferCreate(void);
SEALHOST_LIBRARY_API void* SEALHOST_LIBRARY_CALL
xmlCryptSaveToBuffer(xmlCryptBuffer* buffer, const char* encoding,
                     int32_t options);
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveDoc(void* context, void* document);
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveFlush(void* context);
SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveClose(void* context);
SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
xmlCryptBufferFree(xmlCryptBuffer* buffer);
SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL xmlCryptFreeDoc(void* document);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_HOST_COMMANDS_SEALWORK_H_
