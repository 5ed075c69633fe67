// The trace of a run: one line per step on standard error.
#ifndef SEALHOST_HOST_TRACE_H_
#define SEALHOST_HOST_TRACE_H_

#include <stddef.h>

#if defined(__GNUC__)
#  define SEALHOST_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#  define SEALHOST_PRINTF_LIKE(f, a)
#endif

// Writes one printf-style line to standard error. The format is always a
// fixed text of the caller; its own line end, where it has one, ends the line.
// Write errors are ignored: the trace never changes a run's outcome.
void trace(const char* format, ...) SEALHOST_PRINTF_LIKE(1, 2);

// Writes the `length` bytes at `text` to standard error as they are: the long
// text of a trace line, between a trace() of its head and one of its end.
// printf would pass a long text on in pieces of a few KiB, a write each;
// this hands it over whole. Write errors are ignored.
void traceText(const char* text, size_t length);

// Writes the line that trace("<head>%s\n", text) writes: `head`, `text` up to
// its first zero byte, and a line end, with the text handed over whole (see
// traceText). For texts that may be large: a document, its signature.
void traceTextLine(const char* head, const char* text);

// The "%s" form of a text that may be null, as the runtime library prints it.
inline const char* orNull(const char* text) { return text ? text : "(null)"; }

#endif  // SEALHOST_HOST_TRACE_H_
