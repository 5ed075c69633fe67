/*
 * Pins the exact refusal texts: how prefix and failure text are joined and how line feeds become
 * blanks.
 */
#include "host/command_support.h"

#include "gtest/gtest.h"

namespace {

TEST(CreateFailureText, JoinsPrefixAndTextWithLineFeedsMadeBlanks) {
  // The cases cover CRLF, a null failure text, an empty one and back-to-back line feeds; each of
  // those feeds becomes its own blank.
  const struct { const char* prefix; const char* failure; std::string out; } cases[] = {
      {"decryptXmlSoap: failed to decrypt: ", "a\nb\r\n",
       "decryptXmlSoap: failed to decrypt: a b\r "},
      {"signXmlDsigSoap: failed to sign: ", nullptr, "signXmlDsigSoap: failed to sign: "},
      {"signXmlDsigSoap: failed to sign: ", "", "signXmlDsigSoap: failed to sign: "},
      {"signCmsDetached: failed to sign: ", "\n\n", "signCmsDetached: failed to sign:   "},
  };
  for (const auto& c : cases) EXPECT_EQ(createFailureText(c.prefix, c.failure), c.out);
}

// Each size is a byte count that includes the prefix's trailing blank.
TEST(CreateFailureText, PrefixesHaveTheirLengths) {
  EXPECT_EQ(createFailureText("signCmsDetached: failed to sign: ", nullptr).size(), 33u);
  EXPECT_EQ(createFailureText("enncryptXmlSoap: failed to encrypt: ", nullptr).size(), 36u);
  EXPECT_EQ(createFailureText("decryptXmlSoap: failed to decrypt: ", nullptr).size(), 35u);
}

}  // namespace
