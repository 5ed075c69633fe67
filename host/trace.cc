/*
 * Writes trace output to standard error. Texts go through fwrite in one call, and write results
 * are never checked.
 */
#include "host/trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

void traceText(const char* text, size_t length) { fwrite(text, 1, length, stderr); }

void traceTextLine(const char* head, const char* text) {
  fputs(head, stderr);
  traceText(text, strlen(text));
  fputc('\n', stderr);
}
