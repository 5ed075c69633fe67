/*
 * Builds one text line per library call, the function name followed by name=value fields, and
 * appends it to the log file named by SEALHOST_STANDIN_LOG. A caller constructs a CallLine, chains
 * the field methods in the order the fields should appear, and then calls append once. Every field
 * makes all bytes visible (quoted text escapes anything outside printable ASCII, raw data goes out
 * as hex, null pointers read null), so a test can compare lines as plain strings.
 */
#include "tests/standins/call_log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace standin {
namespace {

const char kHexDigits[] = "0123456789abcdef";

// The high nibble comes first, so 0x0a becomes 0a.
void appendHexByte(unsigned char byte, std::string* out) {
  out->push_back(kHexDigits[byte >> 4]);
  out->push_back(kHexDigits[byte & 0xf]);
}

}  // namespace

std::string quoted(const char* bytes, size_t count) {
  std::string out = "\"";
  for (size_t i = 0; i < count; ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte >= 0x20 && byte <= 0x7e) {
      out.push_back(static_cast<char>(byte));
    } else {
      out += "\\x";
      appendHexByte(byte, &out);
    }
  }
  out.push_back('"');
  return out;
}

std::string hexField(const unsigned char* bytes, size_t count) {
  // A null pointer gives null whatever the count, while a non-null pointer with count 0 gives a
  // bare hex:, as the sign tests expect for data that decode to nothing.
  if (bytes == nullptr) return "null";
  std::string out = "hex:";
  for (size_t i = 0; i < count; ++i) appendHexByte(bytes[i], &out);
  return out;
}

CallLine::CallLine(const char* function) : line_(function) {}

CallLine& CallLine::text(const char* name, const char* value) {
  return field(name, value == nullptr ? "null"
                                      : quoted(value, strlen(value)));
}

CallLine& CallLine::counted(const char* name, const char* value,
                            uint32_t count) {
  return field(name, value == nullptr ? "null" : quoted(value, count));
}

CallLine& CallLine::bytes(const char* name, const unsigned char* value,
                          uint32_t count) {
  return field(name, hexField(value, count));
}

CallLine& CallLine::after(const char* name, const void* value,
                          uint32_t count) {
  if (value == nullptr) return field(name, "null");
  std::string byte;
  // Reads index count, one past the counted range, so value must reach count + 1 bytes; for <m/>
  // with count 4 this is the terminator, logged as 00.
  appendHexByte(static_cast<const unsigned char*>(value)[count], &byte);
  return field(name, byte);
}

CallLine& CallLine::number(const char* name, int64_t value) {
  return field(name, std::to_string(value));
}

CallLine& CallLine::word(const char* name, const char* word) {
  return field(name, word);
}

CallLine& CallLine::field(const char* name, const std::string& value) {
  line_ += ' ';
  line_ += name;
  line_ += '=';
  line_ += value;
  return *this;
}

void CallLine::append() const {
  const char* path = getenv("SEALHOST_STANDIN_LOG");
  if (path == nullptr) return;
  // Opening and closing the file for each line keeps the lines of successive calls in order and on
  // disk.
  FILE* log = fopen(path, "ab");
  bool written = log != nullptr &&
                 fwrite(line_.data(), 1, line_.size(), log) == line_.size() &&
                 fputc('\n', log) != EOF;
  if (log != nullptr && fclose(log) != 0) written = false;
  if (!written) {
    fprintf(stderr, "stand-in: cannot append to the log %s\n", path);
    abort();
  }
}

}  // namespace standin
