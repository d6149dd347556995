#include "heap_tuning.hpp"

#include <cstdlib> // first: where the C library is glibc, it defines __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

void tune_heap_for_large_turns()
{
#ifdef __GLIBC__
    // glibc gives each thread a heap of its own, and the high-water marks
    // of all of them add up; two hold far less, for no time to speak of.
    (void)mallopt(M_ARENA_MAX, 2);
    // Once glibc has freed one large block, it carves later ones out of its
    // heaps and keeps them: each large turn would hold more than the last.
    // A fixed threshold also ends glibc's raising of it.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}
