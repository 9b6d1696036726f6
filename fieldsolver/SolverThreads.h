// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sched.h>

#include <vector>

namespace farrowick::fieldsolver {

// The cores in an affinity mask; at least one.
int CoresIn(const cpu_set_t& mask);

// The cores this process may run on: its affinity mask (taskset, a
// container's quota of cores), not the machine's count.
int UsableCores();

// The solver's thread count for a model of this many cells with this many
// cores to itself, from the measured table in docs/performance.md: small
// models run fastest on one thread, and a second one pays only from about
// half a million cells.
int ThreadsFor(long long cells, int cores);

// How a level's meshes share the cores.
struct CoreShare {
    int jobs = 1;     // meshes solved at once
    int threads = 1;  // solver threads of each
};

// `cells` of every mesh to solve; `jobs` and `threads` the user's choice,
// 0 where the table is to choose. Meshes side by side gain more than threads
// in one run, so the meshes take the cores first and the threads get what
// is left over.
CoreShare ShareCores(const std::vector<long long>& cells, int cores, int jobs = 0, int threads = 0);

}  // namespace farrowick::fieldsolver
