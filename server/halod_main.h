#pragma once
// The halod program: command line, start, the port announcement, and a clean stop on SIGINT or
// SIGTERM. Kept apart from main() so that tests can run it.

/// Runs halod. Returns 0 after a signal stopped it, 2 for a bad command line or data that can't
/// be read, 1 when the server can't listen. SIGINT and SIGTERM are waited for on the calling
/// thread; other threads should block them.
int halodMain(int argc, const char *const *argv);
