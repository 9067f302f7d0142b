// AddressSanitizer defaults built into every program of the sanitizer build; ASAN_OPTIONS
// from the environment still overrides them.
//
// intercept_tls_get_addr=0: the runtime's record of dynamic TLS blocks guesses a block's bounds
// from the 16 bytes before it whenever the block starts 16 bytes into a page. glibc allocates
// those blocks with malloc, so the 16 bytes are the sanitizer allocator's chunk header, and the
// leak check at exit then scans a "block" starting near address 0 and dies ("Tracer caught
// signal 11 ... LeakSanitizer has encountered a fatal error") after the tests passed. Where a
// block lands depends on allocation order, so GL tests (Mesa loads LLVM, whose TLS is dynamic)
// hit it at random. Leak checking loses nothing without the record: short of that guess it
// holds every block as empty, so no block was ever scanned through it; our own thread_local
// data is static TLS, which the check scans for each thread as before.
#include <sanitizer/asan_interface.h>

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
