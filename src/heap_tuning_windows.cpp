#include "heap_tuning.hpp"

void tune_heap_for_threads() {} // the Universal CRT's heap has no such settings
