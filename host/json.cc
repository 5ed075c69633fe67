/*
 * Makes allocation failures throw std::bad_alloc rather than hand null to RapidJSON.
 */
#include "host/json.h"

#include <new>

void* ThrowingAllocator::Malloc(size_t size) {
  if (size == 0) return nullptr;
  void* block = malloc(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void* ThrowingAllocator::Realloc(void* block, size_t, size_t newSize) {
  if (newSize == 0) {
    free(block);
    return nullptr;
  }
  // A failed realloc leaves the old block intact, so throwing keeps it with its owner, who still
  // frees it.
  void* grown = realloc(block, newSize);
  if (!grown) throw std::bad_alloc();
  return grown;
}
