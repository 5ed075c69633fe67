// Encryption and decryption of SOAP messages: counted terminators, the
// decoded certificate and the contract breaks the host must not read through.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

// An encrypt request with serial 7f; the certificate travels in base64 and reaches the library
// decoded.
std::string encryptRequest(const std::string& data, const std::string& cert) {
  return requestJson({{"command", "fssEncryptXml"}, {"data", data}, {"serialNumber", "7f"},
                      {"fssCert", cert}});
}

std::string encryptParams(const std::string& data, const std::string& cert) {
  return "data: " + data + "\nserialNumber: 7f\nfssCert: " + cert + "\n";
}

// The logged encrypt call: the message with its count and the zero after it, the serial, the
// encoding name utf-8, and the decoded certificate in hex with its own count and zero after it,
// then flags=1.
std::string encryptCall(const std::string& message, const std::string& certHex,
                        size_t certCount) {
  return "CryptHlpSoap11Encrypt message=\"" + message + "\" count=" +
         std::to_string(message.size()) + " after=00 serial=\"7f\" encoding=\"utf-8\" cert=hex:" +
         certHex + " certcount=" + std::to_string(certCount) + " certafter=00 flags=1 preset=ok";
}

std::string decryptRequest(const std::string& data) {
  return requestJson({{"command", "fssDecryptXml"}, {"data", data}, {"serialNumber", "7f"}});
}

std::string decryptParams(const std::string& data) {
  return "data: " + data + "\nserialNumber: 7f\n";
}

// The decrypt call carries no certificate and logs its encoding name as UTF-8 in upper case.
std::string decryptCall(const std::string& message) {
  return "CryptHlpSoap11Decrypt message=\"" + message + "\" count=" +
         std::to_string(message.size()) + " after=00 serial=\"7f\" encoding=\"UTF-8\" preset=ok";
}

// The exception text for a non-null answer with a count of 0: there is no terminator to drop.
const std::string kNoTerminator =
    "the library returned a count of 0 for a text that must end in a zero byte";
// The exception text for a null answer, naming the count the library reported.
std::string nullPointer(int count) {
  return "the library returned a null pointer with a count of " + std::to_string(count);
}

TEST(FssEncryptXmlTest, AnswersTheResultLessItsTerminator) {
  const std::string ok = "===encryptXmlSoap: encrypted\n";
  const std::string cert = "AAEA";  // 00 01 00
  // The answer is the counted result less its last byte: 6162636400 (5 bytes) gives abcd, and
  // 610062630000 (6 bytes) gives a\0bc\0, while the trace prints only a. A certificate that
  // decodes to nothing is still passed, as empty hex with count 0. A null answer with count 1 is
  // an empty text, but with count 0 it raises the null-pointer exception. Exceptions answer 300,
  // and refusals answer 301 with line feeds turned to spaces.
  const CommandCase cases[] = {
      {"four letters and their zero", "result=hex:6162636400\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) + ok + "===encryptXmlSoap: encrypted data: abcd\n", 0, "abcd",
       {encryptCall("<m/>", "000100", 3)}},
      {"a zero inside stays", "result=hex:610062630000\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) + ok + "===encryptXmlSoap: encrypted data: a\n", 0,
       "a\0bc\0"s, {encryptCall("<m/>", "000100", 3)}},
      {"a certificate that decodes to nothing", "", encryptRequest("<m/>", "=AAA"),
       encryptParams("<m/>", "=AAA") + ok + "===encryptXmlSoap: encrypted data: standin\n", 0,
       "standin", {encryptCall("<m/>", "", 0)}},
      {"an escaped zero ends the message", "", encryptRequest("<a>\\u0000</a>", cert),
       encryptParams("<a>", cert) + ok + "===encryptXmlSoap: encrypted data: standin\n", 0,
       "standin", {encryptCall("<a>", "000100", 3)}},
      {"a count of one with no pointer", "result=null\ncount=1\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) + ok + "===encryptXmlSoap: encrypted data: \n", 0, "",
       {encryptCall("<m/>", "000100", 3)}},
      {"a count of zero", "result=text:x\ncount=0\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) + ok + "===encryptXmlSoap: exception: " + kNoTerminator + "\n",
       300, kNoTerminator, {encryptCall("<m/>", "000100", 3)}},
      {"no pointer and no count", "result=null\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) + ok + "===encryptXmlSoap: exception: " + nullPointer(0) +
           "\n",
       300, nullPointer(0), {encryptCall("<m/>", "000100", 3)}},
      {"a refusal of two lines", "rc=-3\nfailure=text:first\\nsecond\n",
       encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) +
           "===encryptXmlSoap: test\n===encryptXmlSoap: failed to encrypt: first\\nsecond\n",
       301, "enncryptXmlSoap: failed to encrypt: first\\nsecond",
       {encryptCall("<m/>", "000100", 3)}},
      {"a refusal with line feeds", "rc=2\nfailure=hex:610a62\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) +
           "===encryptXmlSoap: test\n===encryptXmlSoap: failed to encrypt: a\nb\n",
       301, "enncryptXmlSoap: failed to encrypt: a b", {encryptCall("<m/>", "000100", 3)}},
      {"a refusal without a text", "rc=1\n", encryptRequest("<m/>", cert),
       encryptParams("<m/>", cert) +
           "===encryptXmlSoap: test\n===encryptXmlSoap: failed to encrypt: (null)\n",
       301, "enncryptXmlSoap: failed to encrypt: ", {encryptCall("<m/>", "000100", 3)}},
  };
  HostRun host;
  for (const auto& c : cases) expectCommand(host, "fssEncryptXml", c);
}

TEST(FssEncryptXmlTest, AMissingCertificateCallsNothing) {
  HostRun host;
  const std::string body = requestJson({{"command", "fssEncryptXml"}, {"data", "<m/>"},
                                        {"serialNumber", "7f"}});
  // Without fssCert the host stops while reading parameters and answers 100; the trace lists the
  // two it did read.
  const std::string message = "Error: required param \"fssCert\" not found\n";
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, failureFrame(100, message));
  EXPECT_EQ(r.err, frameTrace(body.size(), body) +
                       "command: fssEncryptXml\nStart command: fssEncryptXml\n"
                       "data: <m/>\nserialNumber: 7f\n" + failureExitTrace(100, message));
  EXPECT_TRUE(host.calls().empty());
}

TEST(FssDecryptXmlTest, AnswersTheVerifiedResultLessItsTerminator) {
  const std::string ok = "===decryptXmlSoap: verified ok\n";
  // Decryption answers as encryption does, with 400 for exceptions and 401 for refusals. The
  // verified ok line appears only in cases where the library succeeded. Worked: 3c6d2f3e00 drops
  // its zero to answer <m/>, and the lowest 32-bit code, -2147483648, still counts as a refusal.
  const CommandCase cases[] = {
      {"a decrypted message", "result=hex:3c6d2f3e00\n", decryptRequest("<e/>"),
       decryptParams("<e/>") + ok + "===decryptXmlSoap: decrypted data: <m/>\n", 0, "<m/>",
       {decryptCall("<e/>")}},
      {"a count of zero", "result=text:x\ncount=0\n", decryptRequest("<e/>"),
       decryptParams("<e/>") + ok + "===decryptXmlSoap: exception: " + kNoTerminator + "\n", 400,
       kNoTerminator, {decryptCall("<e/>")}},
      {"no pointer with a count", "result=null\ncount=4\n", decryptRequest("<e/>"),
       decryptParams("<e/>") + ok + "===decryptXmlSoap: exception: " + nullPointer(4) + "\n",
       400, nullPointer(4), {decryptCall("<e/>")}},
      {"a refusal", "rc=-2147483648\nfailure=hex:610a620d0a\n", decryptRequest("<e/>"),
       decryptParams("<e/>") + "===decryptXmlSoap: failed to decrypt: a\nb\r\n\n", 401,
       "decryptXmlSoap: failed to decrypt: a b\r ", {decryptCall("<e/>")}},
      {"a refusal without a text", "rc=9\n", decryptRequest("<e/>"),
       decryptParams("<e/>") + "===decryptXmlSoap: failed to decrypt: (null)\n", 401,
       "decryptXmlSoap: failed to decrypt: ", {decryptCall("<e/>")}},
  };
  HostRun host;
  for (const auto& c : cases) expectCommand(host, "fssDecryptXml", c);
}

}  // namespace
}  // namespace sealhost_test
