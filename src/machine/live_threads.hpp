#pragma once

// How many new threads, up to `most`, this process may run at once now.
// Each is started and kept until all have started, or one could not be,
// and then all end: a limit on live threads (ulimit -u, a cgroup's
// pids.max, an address space too small for their stacks) shows as fewer,
// where a thread started and ended at once would not count against it.
unsigned threads_that_start(unsigned most);
