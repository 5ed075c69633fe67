// RapidJSON's types as the host uses them. RapidJSON 1.1.0 writes through
// whatever its allocator answers, a null pointer included, so each type here
// takes its memory from ThrowingAllocator instead: memory running out while
// a request is parsed or an answer written ends in std::bad_alloc, which
// main answers, never in a write through null. Host code names RapidJSON's
// documents, buffers and writers only through this header.
#ifndef SEALHOST_HOST_JSON_H_
#define SEALHOST_HOST_JSON_H_

#include <stddef.h>
#include <stdlib.h>

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

// RapidJSON's allocator concept over malloc, realloc and free, as its
// CrtAllocator, except that a block of a nonzero size that cannot be had
// throws std::bad_alloc; a block that realloc cannot grow is left as it was.
// A size of 0 answers null, and Realloc to 0 frees the block.
class ThrowingAllocator {
 public:
  static constexpr bool kNeedFree = true;

  void* Malloc(size_t size);
  void* Realloc(void* block, size_t oldSize, size_t newSize);
  static void Free(void* block) { free(block); }
};

// A parsed request: its values live in a memory pool whose chunks come from
// ThrowingAllocator, as does the parser's stack.
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<ThrowingAllocator>,
                               ThrowingAllocator>;

// One value of a JsonDocument.
using JsonValue = JsonDocument::ValueType;

// A JSON text being written, in memory from ThrowingAllocator.
using JsonStringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ThrowingAllocator>;

// Writes compact JSON into a JsonStringBuffer; its nesting stack comes from
// ThrowingAllocator too.
using JsonWriter = rapidjson::Writer<JsonStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                     ThrowingAllocator>;

#endif  // SEALHOST_HOST_JSON_H_
