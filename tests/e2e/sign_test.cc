// The two signing commands: CMS over decoded bytes, XML over the message text.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

// Builds a sign request with serial number 42; format and type default to the only pair the host
// carries out.
std::string signRequest(const std::string& data, const std::string& format = "CMS",
                        const std::string& type = "detached") {
  return requestJson({{"command", "sign"}, {"format", format}, {"type", type},
                      {"data", data}, {"serialNumber", "42"}});
}

// The parameter lines of signRequest, `data` as the trace shows it.
std::string signParams(const std::string& data) {
  return "format: CMS\ntype: detached\ndata: " + data + "\nserialNumber: 42\n";
}

// The log line the library should record: the decoded bytes in hex, their count, and after=00,
// meaning the host placed a zero byte just past the counted data.
std::string signCall(const std::string& hex, size_t count) {
  return "CryptHlpSign serial=\"42\" data=hex:" + hex + " count=" + std::to_string(count) +
         " after=00 preset=ok";
}

// The closing lines of a signature that reached the library's answer.
const std::string kSignTail = "signCmsDetached: 1\nsignCmsDetached: 2\nsignCmsDetached: return\n";

TEST(SignTest, SignsTheDecodedBytesAndAnswersBase64) {
  // Used by the last case: the library returns a null signature with a count of 5, and the host
  // answers 100 with this text; its trace skips the two numbered lines and goes straight to
  // return.
  const std::string nullPointer = "the library returned a null pointer with a count of 5";
  const CommandCase cases[] = {
      {"a signature", "result=hex:010203\n", signRequest("YWJj"),
       signParams("YWJj") + "signCmsDetached: decodedData: abc\n"
                            "signCmsDetached: signed data base64: AQID\n" + kSignTail,
       0, "AQID", {signCall("616263", 3)}},
      {"a failure text with success is released", "result=hex:ff\nfailure=text:note\n",
       signRequest("YWJj"),
       signParams("YWJj") + "signCmsDetached: decodedData: abc\n"
                            "signCmsDetached: signed data base64: /w==\n" + kSignTail,
       0, "/w==", {signCall("616263", 3), "CryptHlpFree text=failure"}},
      {"zero bytes reach the library whole", "result=hex:00\n", signRequest("AGEAYgA="),
       signParams("AGEAYgA=") + "signCmsDetached: decodedData: \n"
                                "signCmsDetached: signed data base64: AA==\n" + kSignTail,
       0, "AA==", {signCall("0061006200", 5)}},
      {"data that decode to nothing", "result=hex:01\n", signRequest("=YWJj"),
       signParams("=YWJj") + "signCmsDetached: decodedData: \n"
                             "signCmsDetached: signed data base64: AQ==\n" + kSignTail,
       0, "AQ==", {signCall("", 0)}},
      {"base64 broken by a line feed", "result=hex:01\n", signRequest("YWJj\\nZGVm"),
       signParams("YWJj\nZGVm") + "signCmsDetached: decodedData: abc\n"
                                  "signCmsDetached: signed data base64: AQ==\n" + kSignTail,
       0, "AQ==", {signCall("616263", 3)}},
      {"an escaped zero ends the data", "result=hex:01\n", signRequest("YWJj\\u0000ZGVm"),
       signParams("YWJj") + "signCmsDetached: decodedData: abc\n"
                            "signCmsDetached: signed data base64: AQ==\n" + kSignTail,
       0, "AQ==", {signCall("616263", 3)}},
      {"an empty signature", "result=hex:\n", signRequest("YQ=="),
       signParams("YQ==") + "signCmsDetached: decodedData: a\n"
                            "signCmsDetached: signed data base64: \n" + kSignTail,
       0, "", {signCall("61", 1)}},
      {"a refusal with a text of lines", "rc=-7\nfailure=hex:610a620d0a\n", signRequest("YQ=="),
       signParams("YQ==") + "signCmsDetached: decodedData: a\n"
                            "signCmsDetached: failed to sign: a\nb\r\n\n" + kSignTail,
       101, "signCmsDetached: failed to sign: a b\r ",
       {signCall("61", 1), "CryptHlpFree text=failure"}},
      {"a refusal without a text", "rc=1\n", signRequest("YQ=="),
       signParams("YQ==") + "signCmsDetached: decodedData: a\n"
                            "signCmsDetached: failed to sign: (null)\n" + kSignTail,
       101, "signCmsDetached: failed to sign: ", {signCall("61", 1)}},
      {"a null signature with a count is an exception",
       "result=null\ncount=5\nfailure=text:kept\n", signRequest("YQ=="),
       signParams("YQ==") + "signCmsDetached: decodedData: a\n"
                            "signCmsDetached: exception: " + nullPointer + "\n"
                            "signCmsDetached: return\n",
       100, nullPointer, {signCall("61", 1)}},
  };
  // One host runs every case; the second case shows that a failure text coming with a success is
  // still released, by a CryptHlpFree call after the signature.
  HostRun host;
  for (const auto& c : cases) expectCommand(host, "sign", c);
}

TEST(SignTest, OnlyCmsDetachedIsCarriedOut) {
  // Format and type are compared case-sensitively, so Detached and cms are refused like unknown
  // values.
  const struct { std::string format, type; } refused[] = {
      {"CMS", "attached"}, {"CMS", "Detached"}, {"CMS", "other"}, {"cms", "detached"},
      {"XMLDsig", "attached"}, {"XMLDsig", "detached"}, {"XMLDsig", "x"}, {"PKCS7", "detached"},
  };
  HostRun host;
  for (const auto& f : refused) {
    const std::string body = signRequest("YQ==", f.format, f.type);
    // The refusal text quotes format and type exactly as given and ends in a line feed.
    const std::string message = "Command \"sign\" format = \"" + f.format + "\" type = \"" +
                                f.type + "\" not implemented\n";
    const ChildResult r = host.run({}, frame(body));
    EXPECT_EQ(r.out, failureFrame(8, message));
    // The trace shows every parameter as read and then the failure exit, with no library lines
    // between, since refusal comes before any call.
    EXPECT_EQ(r.err, frameTrace(body.size(), body) + "command: sign\nStart command: sign\n" +
                         "format: " + f.format + "\ntype: " + f.type +
                         "\ndata: YQ==\nserialNumber: 42\n" + failureExitTrace(8, message));
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_TRUE(host.calls().empty());
  }
}

// An fssSign request with a colon-separated, mixed-case serial and an XPath; the defaults are the
// only pair carried out.
std::string fssSignRequest(const std::string& data, const std::string& format = "XMLDsig",
                           const std::string& type = "attached") {
  return requestJson({{"command", "fssSign"}, {"format", format}, {"type", type},
                      {"data", data}, {"serialNumber", "0A:1b"}, {"xPath", "//soap:Body"}});
}

std::string fssSignParams(const std::string& data) {
  return "format: XMLDsig\ntype: attached\ndata: " + data +
         "\nserialNumber: 0A:1b\nxPath: //soap:Body\n";
}

// The logged XML call: the message as a quoted string whose count equals its length, followed by
// the zero byte the host placed after it.
std::string fssSignCall(const std::string& message) {
  return "CryptHlpSignXml serial=\"0A:1b\" xpath=\"//soap:Body\" message=\"" + message +
         "\" count=" + std::to_string(message.size()) + " after=00 preset=ok";
}

// Every case's trace ends with this line carrying the result code, whether the signature succeeded
// or not.
std::string exitLine(int32_t result) {
  return "signXmlDsigSoap: exit with result: " + std::to_string(result) + "\n";
}

TEST(FssSignTest, AnswersEverySignedByte) {
  const std::string nullPointer = "the library returned a null pointer with a count of 3";
  // The answer is every byte the library counted: 3c732f3e00 comes back as five bytes with its
  // zero, though the trace prints only <s/>. An escaped zero in the request ends the message at
  // <m/>. Refusals answer 201 with the library's text, or with an empty tail after the colon when
  // there is none, while the trace prints (null). A null answer with a count answers 200.
  const CommandCase cases[] = {
      {"a signed message", "result=text:<s/>\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: signed data: <s/>\n" + exitLine(0), 0, "<s/>",
       {fssSignCall("<m/>")}},
      {"a counted terminator stays", "result=hex:3c732f3e00\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: signed data: <s/>\n" + exitLine(0), 0,
       "<s/>\0"s, {fssSignCall("<m/>")}},
      {"an escaped zero ends the message", "result=text:<s/>\n", fssSignRequest("<m/>\\u0000x"),
       fssSignParams("<m/>") + "signXmlDsigSoap: signed data: <s/>\n" + exitLine(0), 0, "<s/>",
       {fssSignCall("<m/>")}},
      {"an empty answer", "result=text:\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: signed data: \n" + exitLine(0), 0, "",
       {fssSignCall("<m/>")}},
      {"a refusal", "rc=-1\nfailure=text:no key\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: failed to sign: no key\n" + exitLine(201), 201,
       "signXmlDsigSoap: failed to sign: no key", {fssSignCall("<m/>")}},
      {"a refusal without a text", "rc=5\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: failed to sign: (null)\n" + exitLine(201), 201,
       "signXmlDsigSoap: failed to sign: ", {fssSignCall("<m/>")}},
      {"a null answer with a count", "result=null\ncount=3\n", fssSignRequest("<m/>"),
       fssSignParams("<m/>") + "signXmlDsigSoap: exception: " + nullPointer + "\n" + exitLine(200),
       200, nullPointer, {fssSignCall("<m/>")}},
  };
  HostRun host;
  for (const auto& c : cases) expectCommand(host, "fssSign", c);
}

TEST(FssSignTest, OnlyXmlDsigAttachedIsCarriedOut) {
  // Case-sensitive as for sign: Attached and xmldsig are refused with 8, and no library is called.
  const struct { std::string format, type; } refused[] = {
      {"XMLDsig", "detached"}, {"XMLDsig", "Attached"}, {"xmldsig", "attached"},
      {"CMS", "attached"}, {"CMS", "detached"},
  };
  HostRun host;
  for (const auto& f : refused) {
    const std::string body = fssSignRequest("<m/>", f.format, f.type);
    const std::string message = "Command \"fssSign\" format = \"" + f.format + "\" type = \"" +
                                f.type + "\" not implemented\n";
    const ChildResult r = host.run({}, frame(body));
    EXPECT_EQ(r.out, failureFrame(8, message));
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_TRUE(host.calls().empty());
  }
  // This request lacks xPath and also carries a refused format, yet the answer is 100 for the
  // missing parameter, not 8, so required parameters are checked before format and type.
  const std::string noXPath = requestJson({{"command", "fssSign"}, {"format", "CMS"},
                                           {"type", "x"}, {"data", "<m/>"},
                                           {"serialNumber", "1"}});
  const ChildResult r = host.run({}, frame(noXPath));
  EXPECT_EQ(r.out, failureFrame(100, "Error: required param \"xPath\" not found\n"));
}

}  // namespace
}  // namespace sealhost_test
