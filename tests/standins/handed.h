// Remembers the blocks a stand-in handed out, so that the log can tell a
// release of its own pointer from a release of a foreign one.
#ifndef SEALHOST_TESTS_STANDINS_HANDED_H_
#define SEALHOST_TESTS_STANDINS_HANDED_H_

#include <set>

namespace standin {

// The blocks of one kind (buffers, documents, ...) handed out in this
// process. A released block stays allocated and remembered, so that its
// address is never handed out again and a second release still reads
// "handed".
class HandedSet {
 public:
  // Remembers `block` and returns it.
  template <typename T>
  T* add(T* block) {
    blocks_.insert(block);
    return block;
  }

  bool contains(const void* pointer) const {
    return pointer != nullptr && blocks_.count(pointer) != 0;
  }

  // "null", "handed" or "other", as the log writes a pointer argument.
  const char* describe(const void* pointer) const {
    if (pointer == nullptr) return "null";
    return contains(pointer) ? "handed" : "other";
  }

 private:
  std::set<const void*> blocks_;
};

}  // namespace standin

#endif  // SEALHOST_TESTS_STANDINS_HANDED_H_
