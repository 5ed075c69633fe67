// The scenario that tells a stand-in library how to answer: a text file of
// `key=value` lines that a test writes before it runs the host.
#ifndef SEALHOST_TESTS_STANDINS_SCENARIO_H_
#define SEALHOST_TESTS_STANDINS_SCENARIO_H_

#include <stdint.h>

#include <optional>
#include <string>

namespace standin {

// Every answer a scenario can choose; a member keeps its default unless its
// key is given. An empty optional stands for a null pointer or, where noted,
// for "derived from the other members".
struct Scenario {
  int32_t rc = 0;                      // return code of the crypto functions
  std::optional<std::string> failure;  // failure text, null by default
  // Result bytes; the stand-in adds one zero byte after them. The default
  // counts its own terminator, as Encrypt and Decrypt count theirs.
  std::optional<std::string> result = std::string("standin\0", 8);
  std::optional<uint32_t> count;   // result count; empty: result's size
  std::optional<bool> document;    // list handle set; empty: rc == 0
  bool buffer = true;              // xmlCryptBufferCreate answers a buffer
  bool context = true;             // xmlCryptSaveToBuffer answers a context
  std::optional<std::string> content = std::string("<certificates/>");
  uint8_t scan = 1;                       // ScanToFile's return value
  std::optional<std::string> scanWrite;   // bytes ScanToFile writes, if any
  std::optional<std::string> scanCopy;    // file copied in after scanWrite
  bool scanDelete = false;                // ScanToFile removes the file
  bool scanHold = false;                  // ScanToFile keeps the file locked
  std::optional<uint64_t> memoryLimit;    // address-space headroom in bytes

  // The count handed out with the result.
  uint32_t resultCount() const;
  // Whether CryptHlpX509List hands out a document.
  bool documentSet() const;
};

// Parses a scenario text. Lines are `key=value`; empty lines and lines that
// start with '#' are skipped. A value is a decimal integer within the int32
// and uint32 ranges, `null`, `set`, `hex:` and an even number of hex digits,
// or `text:` and the rest of the line as is. Returns an empty optional and
// sets `*error` (line number and reason) for an unknown key, a malformed
// value or a value the key does not take.
std::optional<Scenario> parseScenario(const std::string& text,
                                      std::string* error);

// The scenario of this call: the file named by SEALHOST_STANDIN_SCENARIO, or
// the defaults when the variable is unset or the file cannot be read. A
// malformed file ends the process with a message on stderr, so that a typing
// error in a test cannot pass for a default.
Scenario loadScenario();

}  // namespace standin

#endif  // SEALHOST_TESTS_STANDINS_SCENARIO_H_
