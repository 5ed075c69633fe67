# The run-time options of a SEALHOST_SANITIZE build, for every process the
# tests start. Values are ':'-separated, so each fits one environment entry.
#
# abort_on_error: a finding ends the process by SIGABRT; an exit status could
#   pass for one of the host's result codes.
# allocator_may_return_null: malloc and realloc answer null for a size they
#   cannot give, as the C library does; the host relies on that to fall back
#   from a first guess too large to hold. (operator new under ASan still ends
#   the process instead of throwing std::bad_alloc, so the memory-squeeze
#   scenarios of the stand-ins cannot run in such a build.)
set(SEALHOST_ASAN_OPTIONS "abort_on_error=1:allocator_may_return_null=1:detect_leaks=1")
set(SEALHOST_LSAN_OPTIONS "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
set(SEALHOST_UBSAN_OPTIONS "abort_on_error=1:print_stacktrace=1")
