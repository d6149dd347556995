#include "heap_tuning.hpp"

void tune_heap_for_large_turns() {} // the Universal CRT's heap has no such settings
