// A cheap look at a JSON text before it is parsed.
#ifndef SEALHOST_HOST_JSON_DEPTH_H_
#define SEALHOST_HOST_JSON_DEPTH_H_

#include <stddef.h>

// The deepest nesting of arrays and objects in the `count` bytes at `text`,
// counting brackets and braces outside strings only (a string ends at its
// first unescaped quotation mark). Stops at `limit`: the answer is then
// `limit`. Makes no judgement on whether the text is valid.
size_t nestingDepth(const char* text, size_t count, size_t limit);

#endif  // SEALHOST_HOST_JSON_DEPTH_H_
