#include "vex/log_p.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

void vexLog(LOGIO *lp, int level, const char *format, ...) {
    int saved = errno;
    char text[LOGIO_MSGLEN];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    logioMsg(lp, level, "%s", text);
    errno = saved;
}
