#include "backends/sealwork/library_call.h"

#include <libxml/parser.h>
#include <openssl/err.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/io.h>
#include <xmlsec/parser.h>
#include <xmlsec/xmlsec.h>

#include "backends/sealwork/xml_message.h"

namespace sealwork {
namespace {

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}
void IgnoreXmlSecError(const char*, int, const char*, const char*,
                       const char*, int, const char*) {}

// The failure texts of the library are its own; xmlsec's reports would only
// reach stderr.
bool StartLibraries() {
  xmlInitParser();
  xmlSecErrorsSetCallback(IgnoreXmlSecError);
  if (xmlSecInit() < 0) return false;
  if (xmlSecCheckVersion() != 1) return false;
  if (xmlSecCryptoAppInit(nullptr) < 0) return false;
  if (xmlSecCryptoInit() < 0) return false;
  // Messages come from others: no URI in them may make xmlsec open a file or
  // reach the network. References within the document need no I/O.
  xmlSecIOCleanupCallbacks();
  // xmlsec parses decrypted content itself, by default with XML_PARSE_HUGE,
  // which lifts the depth limit: it gets the message's own limits instead.
  xmlSecParserSetDefaultOptions(kMessageParseOptions);
  return true;
}

const Status& StartOnce() {
  // A function-local static starts once even when calls race.
  static const Status started =
      StartLibraries()
          ? Status{}
          : Status::Refuse(kCryptoFailure,
                           "The XML security library could not be started.");
  return started;
}

}  // namespace

LibraryCall::LibraryCall()
    : saved_generic_context_(xmlGenericErrorContext),
      saved_generic_handler_(xmlGenericError),
      saved_structured_context_(xmlStructuredErrorContext),
      saved_structured_handler_(xmlStructuredError) {
  xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
  xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
  ready_ = StartOnce();
}

LibraryCall::~LibraryCall() {
  ERR_clear_error();
  xmlSetStructuredErrorFunc(saved_structured_context_,
                            saved_structured_handler_);
  xmlSetGenericErrorFunc(saved_generic_context_, saved_generic_handler_);
}

}  // namespace sealwork
