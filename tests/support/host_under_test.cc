#include "tests/support/host_under_test.h"

#include <stdlib.h>

#include <sstream>
#include <stdexcept>

namespace sealhost_test {
namespace {

std::string requiredVariable(const char* name) {
  const char* value = getenv(name);
  // An empty value is refused just like an unset one.
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string("the environment variable ") + name +
                             " is not set; run this test through ctest");
  }
  return value;
}

std::vector<std::string> wordsOf(const char* text) {
  std::vector<std::string> words;
  // An unset launcher yields no words, so the command is the binary alone.
  std::istringstream stream(text == nullptr ? "" : text);
  for (std::string word; std::getline(stream, word, ' ');) {
    // Runs of spaces produce empty pieces, which are dropped: "a  b" gives {"a", "b"}.
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

}  // namespace

std::vector<std::string> hostCommand() {
  std::string binary = requiredVariable("SEALHOST_BINARY");
  std::vector<std::string> command = wordsOf(getenv("SEALHOST_LAUNCHER"));
  command.push_back(binary);
  return command;
}

std::string standinDir() { return requiredVariable("SEALHOST_STANDIN_DIR"); }

}  // namespace sealhost_test
