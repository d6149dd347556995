#pragma once

// How many CPUs this process may run on: its affinity (so that taskset and
// start /affinity count), and on Linux a cgroup CPU quota counted as
// container-aware runtimes count it. At least 1.
unsigned available_cpus();
