// libsealwork.so on its own: calls reach libsealwork-core.so beside it, and
// without that file every function fails the way its contract allows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "backends/loader/entry_test_support.h"
#include "backends/sealwork/core_table.h"

namespace {

// The function `name` of the entry library opened as `library`, typed by its
// declaration.
#define ENTRY_FUNCTION(library, name) \
  entry_test::Find<decltype(name)>(library, #name)

TEST(SealworkEntryTest, CallsReachTheCoreBesideTheEntry) {
  const std::string home = testing::TempDir() + "sealwork-entry-test-no-home";
  setenv("SEALWORK_HOME", home.c_str(), 1);
  void* entry = entry_test::OpenLibrary(SEALWORK_ENTRY_PATH);

  // Code 2, a store folder that does not exist, comes from the core alone.
  void* document = nullptr;
  EXPECT_EQ(ENTRY_FUNCTION(entry, CryptHlpX509List)("MY", &document), 2);
  EXPECT_EQ(document, nullptr);

  // So does a refusal's text, which goes back through the entry.
  char* text = nullptr;
  unsigned char* signature = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(ENTRY_FUNCTION(entry, CryptHlpSign)("01", nullptr, 0, &signature,
                                                &count, &text),
            2);
  ASSERT_NE(text, nullptr);
  ENTRY_FUNCTION(entry, CryptHlpFree)(text);
  unsetenv("SEALWORK_HOME");
}

TEST(SealworkEntryTest, WithoutTheCoreEachFunctionFailsAsItsContractAllows) {
  const entry_test::LoneCopy alone(SEALWORK_ENTRY_PATH);
  void* entry = entry_test::OpenLibrary(alone.path());
  const std::string core = alone.folder() + "/" SEALWORK_CORE_FILE;
  const std::string reason = "The implementation library " + core +
                             " could not be loaded: " +
                             entry_test::DlopenFailure(core) + ".";
  auto* free_text = ENTRY_FUNCTION(entry, CryptHlpFree);

  // Arguments of a well-formed request; they never get further than the
  // entry.
  const unsigned char bytes[] = "x";
  const char message[] = "<a/>";
  char* result = nullptr;
  uint32_t count = 0;
  struct Case {
    const char* name;
    std::function<int32_t(char** text)> call;
  };
  const Case cases[] = {
      {"CryptHlpSign",
       [&](char** text) {
         unsigned char* signature = nullptr;
         return ENTRY_FUNCTION(entry, CryptHlpSign)("01", bytes, 1, &signature,
                                                    &count, text);
       }},
      {"CryptHlpSignXml",
       [&](char** text) {
         return ENTRY_FUNCTION(entry, CryptHlpSignXml)(
             "01", "/a", message, 4, &result, &count, text);
       }},
      {"CryptHlpSoap11Encrypt",
       [&](char** text) {
         return ENTRY_FUNCTION(entry, CryptHlpSoap11Encrypt)(
             message, 4, &result, &count, "01", "utf-8", bytes, 1, 1, text);
       }},
      {"CryptHlpSoap11Decrypt",
       [&](char** text) {
         return ENTRY_FUNCTION(entry, CryptHlpSoap11Decrypt)(
             message, 4, &result, &count, "01", "UTF-8", text);
       }},
  };
  for (const Case& c : cases) {
    char* text = nullptr;
    EXPECT_EQ(c.call(&text), kSealworkCoreNotLoaded) << c.name;
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text, reason) << c.name;
    free_text(text);
    EXPECT_EQ(c.call(nullptr), kSealworkCoreNotLoaded) << c.name;
  }
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(count, 0u);

  void* document = nullptr;
  EXPECT_EQ(ENTRY_FUNCTION(entry, CryptHlpX509List)("MY", &document),
            kSealworkCoreNotLoaded);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(ENTRY_FUNCTION(entry, xmlCryptBufferCreate)(), nullptr);
  EXPECT_EQ(ENTRY_FUNCTION(entry, xmlCryptSaveToBuffer)(nullptr, "UTF-8", 0),
            nullptr);
  EXPECT_EQ(ENTRY_FUNCTION(entry, xmlCryptSaveDoc)(nullptr, nullptr), -1);
  EXPECT_EQ(ENTRY_FUNCTION(entry, xmlCryptSaveFlush)(nullptr), -1);
  EXPECT_EQ(ENTRY_FUNCTION(entry, xmlCryptSaveClose)(nullptr), -1);

  // No core handed out this pointer, so there is nothing to release: an
  // entry that passed it on to free() would break the stack.
  int foreign = 0;
  auto* free_buffer = ENTRY_FUNCTION(entry, xmlCryptBufferFree);
  free_buffer(reinterpret_cast<xmlCryptBuffer*>(&foreign));
  ENTRY_FUNCTION(entry, xmlCryptFreeDoc)(&foreign);
  free_text(nullptr);
}

}  // namespace
