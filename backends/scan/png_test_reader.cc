/*
 * Reads back PNG files for tests. ReadPngHeader parses the signature and IHDR chunk by hand,
 * without libpng. DecodePngSamples uses that header to size a buffer, then has libpng decode every
 * row into it. libpng's errors longjmp back into DecodeInto, and the caller's vector is swapped in
 * only when decoding succeeds.
 */
#include "backends/scan/png_test_reader.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

#include <fstream>

namespace scan {
namespace {

uint32_t BigEndian32(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
         (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

// Leaves by longjmp to DecodeInto's setjmp instead of printing, so every libpng error, checksums
// included, becomes a false return.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves by longjmp.
bool DecodeInto(png_structp png, png_infop info, FILE* file,
                unsigned char* samples, size_t capacity) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const uint32_t height = png_get_image_height(png, info);
  // The buffer was sized from the hand-read header, so libpng's own row size times the height must
  // fit in it, or rows would be written past its end.
  if (row_bytes * height > capacity) return false;
  for (uint32_t y = 0; y < height; ++y)
    png_read_row(png, samples + y * row_bytes, nullptr);
  png_read_end(png, info);
  return true;
}

}  // namespace

bool ReadPngHeader(const std::string& path, PngHeader* header) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G',
                                              '\r', '\n', 0x1A, '\n'};
  std::ifstream in(path, std::ios::binary);
  // 8 signature bytes, 4 bytes of chunk length, 4 of chunk type, then the 13 IHDR data bytes.
  unsigned char start[8 + 8 + 13];
  if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return false;
  if (memcmp(start, kSignature, 8) != 0) return false;
  if (BigEndian32(start + 8) != 13 || memcmp(start + 12, "IHDR", 4) != 0)
    return false;
  // Width starts at offset 16, height at 20, bit depth at 24 and colour type at 25.
  header->width = BigEndian32(start + 16);
  header->height = BigEndian32(start + 20);
  header->bit_depth = start[24];
  header->colour_type = start[25];
  return true;
}

bool DecodePngSamples(const std::string& path, std::vector<uint8_t>* samples) {
  PngHeader header;
  if (!ReadPngHeader(path, &header)) return false;
  // Any colour type other than RGB counts as one channel; 16-bit RGB with 2 pixels and 1 row gives
  // 2·1·3·2 = 12 bytes.
  const int channels = header.colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<uint8_t> decoded(static_cast<size_t>(header.width) *
                               header.height * channels *
                               (header.bit_depth == 16 ? 2 : 1));
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                           QuietError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // DecodeInto only runs when both libpng structures exist.
  const bool ok = info != nullptr &&
                  DecodeInto(png, info, file, decoded.data(), decoded.size());
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  if (ok) samples->swap(decoded);
  return ok;
}

}  // namespace scan
