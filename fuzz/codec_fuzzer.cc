// The codec's round trips and its decoder's reading bounds, on any bytes.
//
// Every text is handed over as an exactly-sized heap copy with no zero byte
// after it, so that AddressSanitizer sees a read one byte past the end.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <string_view>

#include "base64/base64.h"

namespace {

// A heap block of exactly `text`'s bytes, read through a view of it.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text)
      : bytes_(new char[text.size()]), size_(text.size()) {
    if (size_ != 0) memcpy(bytes_.get(), text.data(), size_);
  }
  std::string_view view() const { return std::string_view(bytes_.get(), size_); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

void require(bool holds, const char* what) {
  if (holds) return;
  fprintf(stderr, "codec_fuzzer: %s\n", what);
  abort();
}

bool inAlphabet(char c) {
  return c != '\0' && strchr(base64Chars, c) != nullptr;
}

// The length of the leading run of alphabet characters.
size_t alphabetRun(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && inAlphabet(text[run])) ++run;
  return run;
}

std::string decodeExact(std::string_view text) {
  return base64Decode(ExactCopy(text).view()).storage;
}

// A run of r characters gives 3 bytes per whole group and k - 1 for a last
// group of k >= 2.
size_t decodedSizeOfRun(size_t run) {
  const size_t rest = run % 4;
  return run / 4 * 3 + (rest >= 2 ? rest - 1 : 0);
}

void checkDecoderReadsOnlyItsRun(std::string_view text) {
  const std::string decoded = decodeExact(text);
  const size_t run = alphabetRun(text);
  require(decoded == decodeExact(text.substr(0, run)),
          "decode(t) differs from decode of t's leading alphabet run");
  require(decoded.size() == decodedSizeOfRun(run), "decoded size is not the run's");
}

void checkRoundTrips(std::string_view bytes) {
  const ExactCopy input(bytes);
  const std::string text = base64Encode(
      reinterpret_cast<const unsigned char*>(input.view().data()),
      static_cast<uint32_t>(bytes.size()));
  require(text.size() == 4 * ((bytes.size() + 2) / 3), "encoded length");
  const size_t run = alphabetRun(text);
  require(run + 2 >= text.size() && text.find_first_not_of('=', run) == std::string::npos,
          "encoded text is not alphabet characters and final pads");
  const std::string decoded = decodeExact(text);
  require(decoded == bytes, "decode(encode(x)) != x");
  const ExactCopy decodedCopy(decoded);
  require(base64Encode(reinterpret_cast<const unsigned char*>(decodedCopy.view().data()),
                       static_cast<uint32_t>(decoded.size())) == text,
          "encode(decode(t)) != t for t = encode(x)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkDecoderReadsOnlyItsRun(input);
  checkRoundTrips(input);
  return 0;
}
