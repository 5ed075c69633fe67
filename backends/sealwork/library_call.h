// What surrounds every exported function: the one-time start of libxml2 and
// xmlsec, and keeping their reports off stdout and stderr.
#ifndef SEALHOST_BACKENDS_SEALWORK_LIBRARY_CALL_H_
#define SEALHOST_BACKENDS_SEALWORK_LIBRARY_CALL_H_

#include <libxml/xmlerror.h>

#include "backends/sealwork/status.h"

namespace sealwork {

// Lives for the length of one exported call. Starts libxml2, xmlsec and its
// OpenSSL engine on the first call of the process (later calls reuse that),
// silences libxml2's error reports on this thread until it ends, and leaves
// OpenSSL's error queue empty when it ends.
class LibraryCall {
 public:
  LibraryCall();
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

  // Success when the libraries started; otherwise a refusal saying so.
  const Status& ready() const { return ready_; }

 private:
  Status ready_;
  void* saved_generic_context_;
  xmlGenericErrorFunc saved_generic_handler_;
  void* saved_structured_context_;
  xmlStructuredErrorFunc saved_structured_handler_;
};

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_LIBRARY_CALL_H_
