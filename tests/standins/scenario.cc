/*
 * Turns a scenario text of key=value lines into a Scenario, and loadScenario reads that text
 * afresh from the file named by SEALHOST_STANDIN_SCENARIO on each call. Each line is split at its
 * first '='. parseValue turns the value into a tagged Value (null, set, number or bytes), and
 * assign checks that the key takes that kind and range before storing it. The first failing line
 * stops the parse and reports its number and reason.
 */
#include "tests/standins/scenario.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace standin {
namespace {

// A value before any key has judged it; kind says which of number or bytes holds the meaning.
struct Value {
  enum class Kind { kNull, kSet, kNumber, kBytes } kind = Kind::kNull;
  int64_t number = 0;
  std::string bytes;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends one byte per pair of digits, high digit first, so "0D0a" yields 0x0d 0x0a; either case
// is accepted, and an odd count or a non-hex digit fails.
bool parseHex(const std::string& digits, std::string* bytes) {
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool parseNumber(const std::string& text, int64_t* number) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // A lone "-" is not skipped, so it fails as a non-digit. More than ten digits fail before the
  // loop, which keeps magnitude far from int64 overflow.
  if (i == text.size() || text.size() - i > 10) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  *number = text[0] == '-' ? -magnitude : magnitude;
  // The accepted range covers both int32 and uint32, from -2147483648 to 4294967295, so a key can
  // use either reading; "4294967296" and "-2147483649" fail here.
  return *number >= std::numeric_limits<int32_t>::min() &&
         *number <= std::numeric_limits<uint32_t>::max();
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool parseValue(const std::string& text, Value* value) {
  if (text == "null") {
    value->kind = Value::Kind::kNull;
    return true;
  }
  if (text == "set") {
    value->kind = Value::Kind::kSet;
    return true;
  }
  if (startsWith(text, "text:")) {
    value->kind = Value::Kind::kBytes;
    value->bytes = text.substr(5);
    return true;
  }
  if (startsWith(text, "hex:")) {
    value->kind = Value::Kind::kBytes;
    return parseHex(text.substr(4), &value->bytes);
  }
  // Anything that is not null, set, text: or hex: must be a number; an empty value fails in
  // parseNumber.
  value->kind = Value::Kind::kNumber;
  return parseNumber(text, &value->number);
}

// Stores `value` into `target` when it is null or bytes.
bool takeBytesOrNull(const Value& value, std::optional<std::string>* target) {
  if (value.kind == Value::Kind::kBytes) {
    *target = value.bytes;
  } else if (value.kind == Value::Kind::kNull) {
    target->reset();
  } else {
    return false;
  }
  return true;
}

bool takeNullOrSet(const Value& value, bool* target) {
  if (value.kind != Value::Kind::kNull && value.kind != Value::Kind::kSet) {
    return false;
  }
  *target = value.kind == Value::Kind::kSet;
  return true;
}

bool takeNumber(const Value& value, int64_t low, int64_t high,
                int64_t* target) {
  if (value.kind != Value::Kind::kNumber || value.number < low ||
      value.number > high) {
    return false;
  }
  *target = value.number;
  return true;
}

bool takeFlag(const Value& value, bool* target) {
  int64_t number = 0;
  if (!takeNumber(value, 0, 1, &number)) return false;
  *target = number == 1;
  return true;
}

constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();

// Sets the member that `key` names. Returns false for an unknown key or a
// value of a kind the key does not take, with the reason in `*error`.
bool assign(const std::string& key, const Value& value, Scenario* scenario,
            std::string* error) {
  int64_t number = 0;
  bool ok = true;
  if (key == "rc") {
    ok = takeNumber(value, kMin, kMax, &number);
    // Values above int32 wrap through uint32, so 4294967295 stores -1.
    scenario->rc = static_cast<int32_t>(static_cast<uint32_t>(number));
  } else if (key == "failure") {
    ok = takeBytesOrNull(value, &scenario->failure);
  } else if (key == "result") {
    ok = takeBytesOrNull(value, &scenario->result);
  } else if (key == "count") {
    ok = takeNumber(value, kMin, kMax, &number);
    // Likewise a negative count wraps, so -1 stores 4294967295.
    scenario->count = static_cast<uint32_t>(number);
  } else if (key == "document") {
    // null stores false rather than leaving document empty, so once this key is given documentSet
    // no longer follows rc.
    bool set = false;
    ok = takeNullOrSet(value, &set);
    scenario->document = set;
  } else if (key == "buffer") {
    ok = takeNullOrSet(value, &scenario->buffer);
  } else if (key == "context") {
    ok = takeNullOrSet(value, &scenario->context);
  } else if (key == "content") {
    ok = takeBytesOrNull(value, &scenario->content);
  } else if (key == "scan") {
    ok = takeNumber(value, 0, 255, &number);
    scenario->scan = static_cast<uint8_t>(number);
  } else if (key == "scan.write") {
    // The scan path keys accept only bytes; null is rejected.
    ok = value.kind == Value::Kind::kBytes;
    scenario->scanWrite = value.bytes;
  } else if (key == "scan.copy") {
    ok = value.kind == Value::Kind::kBytes;
    scenario->scanCopy = value.bytes;
  } else if (key == "scan.delete") {
    ok = takeFlag(value, &scenario->scanDelete);
  } else if (key == "scan.hold") {
    ok = takeFlag(value, &scenario->scanHold);
  } else if (key == "memory.limit") {
    ok = takeNumber(value, 0, kMax, &number);
    scenario->memoryLimit = static_cast<uint64_t>(number);
  } else {
    *error = "unknown key " + key;
    return false;
  }
  // Reached only for a known key whose take helper refused the value; an unknown key has already
  // returned with its own reason.
  if (!ok) *error = "the key " + key + " does not take this value";
  return ok;
}

}  // namespace

uint32_t Scenario::resultCount() const {
  // An explicit count wins even when it differs from the result's size. Otherwise the count is the
  // result's length including its embedded terminator (8 for the default), or 0 when the result is
  // null.
  if (count) return *count;
  return result ? static_cast<uint32_t>(result->size()) : 0;
}

// Without a document key, a handle is handed out exactly when rc is 0.
bool Scenario::documentSet() const { return document ? *document : rc == 0; }

std::optional<Scenario> parseScenario(const std::string& text,
                                      std::string* error) {
  Scenario scenario;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Counted before the skip, so reported numbers match the file's lines with comments and blank
    // lines included.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so a value may itself contain '='; the key is not trimmed, which
    // makes " rc" unknown.
    size_t equals = line.find('=');
    Value value;
    std::string reason;
    if (equals == std::string::npos) {
      reason = "no '='";
    } else if (!parseValue(line.substr(equals + 1), &value)) {
      reason = "malformed value";
    } else if (assign(line.substr(0, equals), value, &scenario, &reason)) {
      continue;
    }
    *error = "line " + std::to_string(number) + ": " + reason;
    return std::nullopt;
  }
  return scenario;
}

Scenario loadScenario() {
  // Read on every call rather than cached, so a test can rewrite the file between two calls.
  const char* path = getenv("SEALHOST_STANDIN_SCENARIO");
  // An unset variable or an unreadable file gives the defaults silently.
  if (path == nullptr) return Scenario();
  std::ifstream file(path, std::ios::binary);
  if (!file) return Scenario();
  std::string text((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  std::string error;
  std::optional<Scenario> scenario = parseScenario(text, &error);
  if (!scenario) {
    fprintf(stderr, "stand-in scenario %s, %s\n", path, error.c_str());
    abort();
  }
  return *scenario;
}

}  // namespace standin
