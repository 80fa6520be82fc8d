#pragma once
// Every message of the VEX layer is formatted once into a 1024-byte buffer and handed to the log
// as plain text, so that a '%' in a server's ident or a stream name is never read as a format.
// It leaves errno as it found it, so a caller can report a failure and still return its reason.

#include "util/logio.h"

void vexLog(LOGIO *lp, int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
