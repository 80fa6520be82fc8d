#pragma once
// Independent tasks shared out among a few threads for the length of one call: the calling
// thread works too, and each task goes to whichever thread is free next, so tasks of unequal
// size still keep every thread busy. For work large enough that starting a thread (tens of
// microseconds) does not show.

#include <cstddef>
#include <functional>

/// The processor cores this process may run on (its affinity mask, where the system has one),
/// at least 1.
unsigned AvailableCores();

/// Runs task(i) once for every i in [0, count) on up to threads threads (the caller's among
/// them; 0 counts as 1) and returns when all have finished. Tasks must not depend on each other's
/// order; each may write only what belongs to its own index.
void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)> &task);
