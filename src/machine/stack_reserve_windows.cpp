#include "stack_reserve.hpp"

// Windows reserves each thread's whole stack when it starts (its size is
// the executable's, set at link time) and commits pages as they are used:
// there is nothing to grow, and no limit to check.
StartLimit reserve_stack() { return {}; }
