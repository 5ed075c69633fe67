/*
 * Encodes a ScanImage as a non-interlaced PNG, RGB when it has three channels and gray otherwise,
 * written straight to a file descriptor. WritePng checks the sample buffer's size, creates
 * libpng's structures with silent longjmp handlers, and hands them to EncodeRows. EncodeRows
 * writes the header, each row and the end. WriteToDescriptor is libpng's output callback.
 */
#include "backends/scan/png_writer.h"

#include <errno.h>
#include <png.h>
#include <unistd.h>

namespace scan {
namespace {

void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void QuietWarning(png_structp, png_const_charp) {}

void WriteToDescriptor(png_structp png, png_bytep data, png_size_t length) {
  const int fd = *static_cast<const int*>(png_get_io_ptr(png));
  while (length > 0) {
    // Loops over partial writes and retries a write cut short by a signal; any other error, or a
    // write of zero bytes, becomes a libpng error that longjmps back to EncodeRows.
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) png_error(png, "write failed");
    data += written;
    length -= static_cast<png_size_t>(written);
  }
}

// Nothing is buffered between libpng and the descriptor.
void FlushNothing(png_structp) {}

int ColourType(const ScanImage& image) {
  return image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
}

// Kept free of objects with destructors: libpng reports errors by
// longjmp back into this frame.
bool EncodeRows(png_structp png, png_infop info, const ScanImage& image,
                const int* fd) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The I/O pointer is WritePng's fd parameter, which outlives the whole encode.
  png_set_write_fn(png, const_cast<int*>(fd), WriteToDescriptor, FlushNothing);
  png_set_IHDR(png, info, image.width, image.height,
               static_cast<int>(image.bit_depth), ColourType(image),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const png_byte* row = image.samples.data();
  for (uint32_t y = 0; y < image.height; ++y, row += image.RowBytes())
    png_write_row(png, row);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WritePng(const ScanImage& image, int fd) {
  // Rows are read from samples in RowBytes() steps for height rows, so a shorter buffer would be
  // read past its end.
  if (image.samples.size() != image.RowBytes() * image.height) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            QuietError, QuietWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Both structures are destroyed here, whether encoding ran or not.
  const bool written = info != nullptr && EncodeRows(png, info, image, &fd);
  png_destroy_write_struct(&png, &info);
  return written;
}

}  // namespace scan
