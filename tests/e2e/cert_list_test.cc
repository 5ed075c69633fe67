// The certificate list: the document, its saving and its release.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"

namespace sealhost_test {
namespace {

// The Cyrillic text takes two UTF-8 bytes per letter, which gives the 70 bytes checked below.
// Because it needs no escape, it is framed as it is.
const std::string kRefusal = "Ошибка получения списка сертификатов.";
const std::string kRequest = "{\"command\":\"certList\"}";

// The calls of a successful run, in order: the list call, creating the buffer, setting up the
// save, saving, flushing and closing, freeing the buffer, and freeing the document last.
const std::vector<std::string> kSavedAndReleased = {
    "CryptHlpX509List store=\"MY\" preset=ok",
    "xmlCryptBufferCreate",
    "xmlCryptSaveToBuffer buffer=handed encoding=\"UTF-8\" options=0",
    "xmlCryptSaveDoc context=handed document=handed",
    "xmlCryptSaveFlush context=handed",
    "xmlCryptSaveClose context=handed",
    "xmlCryptBufferFree buffer=handed",
    "xmlCryptFreeDoc document=handed",
};

// Keeps the first `count` calls and appends the document release. For example, 2 gives the list
// call, the buffer creation and xmlCryptFreeDoc, the trail of a run whose buffer came back null.
std::vector<std::string> callsUpTo(size_t count) {
  std::vector<std::string> calls(kSavedAndReleased.begin(), kSavedAndReleased.begin() + count);
  calls.push_back(kSavedAndReleased.back());
  return calls;
}

// The expected text for runs that end in an exception; the matching cases answer result 500 with
// the bare message as out.
std::string exceptionLine(const std::string& message) {
  return "===getCertificateList: exception: " + message + "\n";
}

TEST(CertListTest, AnswersTheSavedTextOrTheLibrarysRefusal) {
  const std::string noText = "certificate list: no text in the output buffer";
  const std::string noBuffer = "certificate list: no output buffer";
  const std::string noContext = "certificate list: no save context";
  // The refusals list only the list call, so a nonzero code stops before any saving. The document
  // is still freed when the refusal left one set. A success with a null document saves it and ends
  // without xmlCryptFreeDoc.
  const CommandCase cases[] = {
      {"the default list", "", kRequest, "", 0, "<certificates/>", kSavedAndReleased},
      {"line feeds stay", "content=hex:3c613e0a3c622f3e0a3c2f613e0a\n", kRequest, "", 0,
       "<a>\n<b/>\n</a>\n", kSavedAndReleased},
      {"an empty text", "content=text:\n", kRequest, "", 0, "", kSavedAndReleased},
      {"other members are not read", "",
       "{\"command\":\"certList\",\"serialNumber\":\"\",\"data\":null}", "", 0,
       "<certificates/>", kSavedAndReleased},
      {"a refusal of 500", "rc=500\n", kRequest, "", 500, kRefusal,
       {"CryptHlpX509List store=\"MY\" preset=ok"}},
      {"a refusal of -1", "rc=-1\n", kRequest, "", -1, kRefusal,
       {"CryptHlpX509List store=\"MY\" preset=ok"}},
      {"a refusal of INT32_MIN", "rc=-2147483648\n", kRequest, "", INT32_MIN, kRefusal,
       {"CryptHlpX509List store=\"MY\" preset=ok"}},
      {"a refusal that left a handle", "rc=3\ndocument=set\n", kRequest, "", 3, kRefusal,
       {"CryptHlpX509List store=\"MY\" preset=ok", "xmlCryptFreeDoc document=handed"}},
      {"success without a handle", "document=null\ncontent=text:<x/>\n", kRequest, "", 0,
       "<x/>",
       {kSavedAndReleased[0], kSavedAndReleased[1], kSavedAndReleased[2],
        "xmlCryptSaveDoc context=handed document=null", kSavedAndReleased[4],
        kSavedAndReleased[5], kSavedAndReleased[6]}},
      {"a null text", "content=null\n", kRequest, exceptionLine(noText), 500, noText,
       callsUpTo(6)},
      {"a null buffer", "buffer=null\n", kRequest, exceptionLine(noBuffer), 500, noBuffer,
       callsUpTo(2)},
      {"a null context", "context=null\n", kRequest, exceptionLine(noContext), 500, noContext,
       callsUpTo(3)},
  };
  // One HostRun serves every case in turn.
  HostRun host;
  for (const auto& c : cases) expectCommand(host, "certList", c);
}

TEST(CertListTest, RussianRefusalIsSeventyBytesInANinetyTwoByteText) {
  HostRun host;
  host.setScenario("rc=-1\n");
  const ChildResult r = host.run({}, frame(kRequest));
  EXPECT_EQ(kRefusal.size(), 70u);
  // 92 is the 70 refusal bytes plus the 22 bytes of {"out":"","result":-1}, after the four length
  // bytes.
  EXPECT_EQ(r.out.size(), 4u + 92u);
  EXPECT_EQ(r.out.substr(4), "{\"out\":\"" + kRefusal + "\",\"result\":-1}");
}

}  // namespace
}  // namespace sealhost_test
