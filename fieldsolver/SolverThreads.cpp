// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/SolverThreads.h"

#include <algorithm>

namespace farrowick::fieldsolver {

// Decides how many meshes are solved at once and with how many threads each, from the cores the
// process may use and the mesh sizes.
int CoresIn(const cpu_set_t& mask)
{
    return std::max(1, CPU_COUNT(&mask));
}

int UsableCores()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // If the mask cannot be read, one core is the cautious answer.
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    return CoresIn(mask);
}

int ThreadsFor(long long cells, int cores)
{
    // Below this size a second thread costs more in its synchronisation at
    // every timestep than it computes (the thread table).
    constexpr long long kCellsPerExtraThread = 500'000;
    // 499,999 cells give 1 thread, 500,000 give 2.
    const long long wanted = 1 + cells / kCellsPerExtraThread;
    return static_cast<int>(std::clamp<long long>(wanted, 1, std::max(1, cores)));
}

CoreShare ShareCores(const std::vector<long long>& cells, int cores, int jobs, int threads)
{
    cores = std::max(1, cores);
    const int meshes = std::max(1, static_cast<int>(cells.size()));
    const long long largest = cells.empty() ? 0 : *std::max_element(cells.begin(), cells.end());
    CoreShare share;
    if (jobs > 0) share.jobs = std::min(jobs, meshes);
    else if (threads > 0) share.jobs = std::clamp(cores / threads, 1, meshes);
    else share.jobs = std::min(cores, meshes);
    // The largest mesh sets the count for all: 8 cores and 3 meshes of up to 1,200,000 cells give
    // 3 jobs with 8 / 3 = 2 cores each, which caps the 3 threads wanted at 2.
    share.threads = threads > 0 ? threads : ThreadsFor(largest, std::max(1, cores / share.jobs));
    return share;
}

}  // namespace farrowick::fieldsolver
