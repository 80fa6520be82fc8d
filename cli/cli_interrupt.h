#pragma once
// The interrupt flag of quaver-cli: the program's signal handlers raise it, the watchdog and the
// render load watch it, and callers that run several commands in one process lower it between
// them.

/// Asks a running command to stop as after the signal signo: it flushes what has arrived and
/// returns 128 + signo. Async-signal-safe; the flag stays raised until quaverCliClearInterrupt.
void quaverCliRaiseInterrupt(int signo);
/// Lowers the interrupt flag (for callers that run several commands in one process).
void quaverCliClearInterrupt();
/// The signal number last raised, 0 when none.
int quaverCliInterrupt();
