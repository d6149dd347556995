#pragma once

// Tunes the C library's allocator for a large computation on threads:
// few heaps, and large blocks handed back to the system as soon as they
// are freed, so that the threads' peaks do not add up and each large turn
// of a run, finished or stopped, holds no more than the one before.
// Nothing where the allocator has no such settings.
void tune_heap_for_large_turns();
