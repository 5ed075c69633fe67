// Required parameters of a request.
#ifndef SEALHOST_HOST_PARAMETERS_H_
#define SEALHOST_HOST_PARAMETERS_H_

#include "host/json.h"

// The text of the first top-level member of `request` named exactly `name`
// (same bytes, same length), borrowed from the document: it ends at its first
// zero byte and lives as long as the document. Traces "%s: %s\n" with the name
// and the text. Ends the run through exitWithError with
//   100 "Error: required param \"<name>\" not found\n" when no member has that
//       name (a root that is not an object has no members),
//   101 "Error: required param \"<name>\" is empty\n" when its value is null
//       or a string of length 0 (an escaped zero character is not empty),
//   101 "Error: required param \"<name>\" is not a string\n" for any other
//       kind of value.
const char* getRequiredParam(const JsonDocument& request, const char* name);

#endif  // SEALHOST_HOST_PARAMETERS_H_
