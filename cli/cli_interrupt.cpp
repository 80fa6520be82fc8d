/*
 * Keeps the latest signal number in one process-wide atomic, 0 meaning none.
 */
#include "cli/cli_interrupt.h"

#include <atomic>

namespace {
std::atomic<int> g_interrupt{0};
// A handler could deadlock on a lock the interrupted thread holds.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores this flag");
} // namespace

void quaverCliRaiseInterrupt(int signo) {
    g_interrupt.store(signo);
}
void quaverCliClearInterrupt() {
    g_interrupt.store(0);
}
int quaverCliInterrupt() {
    return g_interrupt.load();
}
