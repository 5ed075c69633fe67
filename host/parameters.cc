/*
 * Looks up a required member of the request document and returns its string, which is borrowed
 * from the document and traced on the way. When the member is missing, null, empty or not a
 * string, the run ends through exitWithError with a numbered error frame.
 */
#include "host/parameters.h"

#include <string>

#include "host/response.h"
#include "host/trace.h"

namespace {

constexpr int32_t kResultParamMissing = 100;
constexpr int32_t kResultParamEmpty = 101;

// RapidJSON's FindMember returns the first member with a matching name. A root that is not an
// object gives null here, so the caller reports it the same way as a missing member.
const JsonValue* findFirstMember(const JsonDocument& request, const char* name) {
  if (!request.IsObject()) return nullptr;
  const auto member = request.FindMember(name);
  return member == request.MemberEnd() ? nullptr : &member->value;
}

// For example, code 100, name "id" and why "not found" give the message "Error: required param
// \"id\" not found\n".
[[noreturn]] void refuseParam(int32_t code, const char* name, const char* why) {
  exitWithError(code, std::string("Error: required param \"") + name + "\" " + why + "\n");
}

}  // namespace

const char* getRequiredParam(const JsonDocument& request, const char* name) {
  const JsonValue* value = findFirstMember(request, name);
  if (!value) refuseParam(kResultParamMissing, name, "not found");
  // Null and the empty string are checked before the type, so both report "is empty". Any other
  // non-string value falls through to "is not a string", under the same code 101.
  if (value->IsNull() || (value->IsString() && value->GetStringLength() == 0))
    refuseParam(kResultParamEmpty, name, "is empty");
  if (!value->IsString()) refuseParam(kResultParamEmpty, name, "is not a string");
  traceTextLine((std::string(name) + ": ").c_str(), value->GetString());
  return value->GetString();
}
