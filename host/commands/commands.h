// The command bodies that the dispatcher runs, one per command name.
//
// Each body fetches its parameters first (a missing or empty one ends the run
// with 100 or 101), then does its work inside one guarded region: a standard
// exception raised there is traced, becomes out, and its command's exception
// code becomes the result. A library refusal gives the command's refusal code
// and text. Either way the body returns and the response is written.
#ifndef SEALHOST_HOST_COMMANDS_COMMANDS_H_
#define SEALHOST_HOST_COMMANDS_COMMANDS_H_

#include "host/json.h"
#include "host/response.h"

using CommandBody = void (*)(const JsonDocument& request, Response& response);

// The certificate list of the store "MY" as the library's XML text.
// Exception code 500; a refusal answers the library's own code.
void certListCommand(const JsonDocument& request, Response& response);

// A detached CMS signature ("format" "CMS", "type" "detached") over the base64
// "data", with the certificate of "serialNumber", answered in base64.
// Exception code 100, refusal code 101.
void signCommand(const JsonDocument& request, Response& response);

// An XML signature ("format" "XMLDsig", "type" "attached") of the SOAP
// message "data" at "xPath", with the certificate of "serialNumber".
// Exception code 200, refusal code 201.
void fssSignCommand(const JsonDocument& request, Response& response);

// The SOAP 1.1 message "data" encrypted for the base64 certificate "fssCert".
// Exception code 300, refusal code 301.
void fssEncryptXmlCommand(const JsonDocument& request, Response& response);

// The SOAP 1.1 message "data" decrypted, and its signature verified, with the
// key of "serialNumber". Exception code 400, refusal code 401.
void fssDecryptXmlCommand(const JsonDocument& request, Response& response);

// One scanned image, through a temporary file, answered in base64.
// Exception code 600, refusal code 602.
void scanCommand(const JsonDocument& request, Response& response);

#endif  // SEALHOST_HOST_COMMANDS_COMMANDS_H_
