/*
 * Judges one finished host run from its exit state and standard output. The output is read as a
 * four-byte little-endian length followed by a JSON text, and each check returns the first problem
 * it finds. Only a fully valid frame stores the result and returns an empty text.
 */
#include "fuzz/request_check.h"

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

constexpr size_t kLengthBytes = 4;

// Reads the first four bytes, least significant first; for example 0x05 0x00 0x00 0x00 gives 5.
// The caller must have checked that four bytes are there.
uint32_t littleEndian(const std::string& bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < kLengthBytes; ++i)
    value |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

// RapidJSON's Writer emits no whitespace, so comparing its output with the received text rejects
// any spacing or formatting the host should not write.
std::string compactText(const rapidjson::Document& document) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  document.Accept(writer);
  return std::string(text.GetString(), text.GetSize());
}

// The two members, in their order, and nothing else.
bool isResponseObject(const rapidjson::Document& document) {
  if (!document.IsObject() || document.MemberCount() != 2) return false;
  // Members are iterated in document order, so "out" must come first and "result" second.
  const auto out = document.MemberBegin();
  const auto result = out + 1;
  return out->name == "out" && out->value.IsString() && result->name == "result" &&
         result->value.IsInt();
}

}  // namespace

std::string responseProblem(const sealhost_test::ChildResult& run, int32_t* result) {
  if (run.signal != 0) return "ended by signal " + std::to_string(run.signal);
  if (run.out.size() < kLengthBytes) return "fewer than four bytes on standard output";
  const std::string json = run.out.substr(kLengthBytes);
  if (littleEndian(run.out) != json.size())
    return "the frame's length is not the count of the bytes after it";
  // A zero byte is refused before parsing, because the text is meant to pass as a NUL-terminated
  // string.
  if (json.find('\0') != std::string::npos) return "a zero byte in the JSON text";
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError()) return "the JSON text does not parse";
  if (!isResponseObject(document)) return "not an object of \"out\" then \"result\"";
  if (compactText(document) != json) return "the JSON text is not written compactly";
  *result = document["result"].GetInt();
  // Only the low 8 bits of the result survive as an exit status: result 256 must exit 0, and
  // result -1 must exit 255.
  if (run.exitCode != static_cast<int>(static_cast<uint32_t>(*result) & 0xFF))
    return "exit status " + std::to_string(run.exitCode) + " for result " +
           std::to_string(*result);
  return "";
}
