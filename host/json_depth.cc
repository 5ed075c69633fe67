#include "host/json_depth.h"

#include "host/escaped_bytes.h"

size_t nestingDepth(const char* text, size_t count, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < count && deepest < limit; ++i) {
    if (inString) {
      // A long string (a document's base64) is crossed eight bytes a step;
      // the step never reaches the last byte, so no byte past it is read.
      while (count - i > 8 && !hasEscapedByte(text + i)) i += 8;
      if (text[i] == '\\')
        ++i;
      else if (text[i] == '"')
        inString = false;
      continue;
    }
    const char c = text[i];
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}
