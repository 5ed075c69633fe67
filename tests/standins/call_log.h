// The call log of the stand-in libraries: one line per call, appended to the
// file named by SEALHOST_STANDIN_LOG, so that a test sees exactly what the
// host passed and in which order.
#ifndef SEALHOST_TESTS_STANDINS_CALL_LOG_H_
#define SEALHOST_TESTS_STANDINS_CALL_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace standin {

// `bytes` between double quotes: printable ASCII 0x20..0x7E as is, except '"'
// and '\' written \" and \\, every other byte as \xHH (lower-case hex).
std::string quoted(const char* bytes, size_t count);

// `hex:` followed by the lower-case hex digits of `count` bytes; `null` for a
// null pointer.
std::string hexField(const unsigned char* bytes, size_t count);

// One log line under construction: the function's name, then ` name=value`
// fields in the order they are added.
class CallLine {
 public:
  explicit CallLine(const char* function);

  // name="..." of the NUL-terminated `value`; name=null for a null pointer.
  CallLine& text(const char* name, const char* value);
  // name="..." of exactly `count` bytes at `value`; name=null for null.
  CallLine& counted(const char* name, const char* value, uint32_t count);
  // name=hex:... of `count` bytes at `value`; name=null for null.
  CallLine& bytes(const char* name, const unsigned char* value,
                  uint32_t count);
  // name=HH, the byte just past `count` bytes at `value`: the uncounted
  // terminator the caller must place there; name=null for null.
  CallLine& after(const char* name, const void* value, uint32_t count);
  // name=<decimal>.
  CallLine& number(const char* name, int64_t value);
  // name=word, with `word` as is.
  CallLine& word(const char* name, const char* word);

  const std::string& line() const { return line_; }

  // Appends the line and '\n' to the log file; does nothing when
  // SEALHOST_STANDIN_LOG is unset. Ends the process with a message on stderr
  // when the log cannot be written, as a test would misread a missing line.
  void append() const;

 private:
  CallLine& field(const char* name, const std::string& value);

  std::string line_;
};

}  // namespace standin

#endif  // SEALHOST_TESTS_STANDINS_CALL_LOG_H_
