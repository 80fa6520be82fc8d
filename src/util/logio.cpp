#include "util/logio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr const char *kTimeFormat = "%Y:%j-%H:%M:%S";

bool startsWithNoCase(const char *text, const char *lead) {
    return strncasecmp(text, lead, strlen(lead)) == 0;
}

bool isStdout(const char *dest) {
    return strcasecmp(dest, "stdout") == 0 || strcmp(dest, "-") == 0;
}

bool isStderr(const char *dest) {
    return strcasecmp(dest, "stderr") == 0;
}

// The stream a line goes to; a file destination is opened afresh for every line so that nothing
// stays open between messages and a rotated or deleted log file is simply recreated.
FILE *openDest(const char *dest) {
    if (isStdout(dest))
        return stdout;
    if (isStderr(dest))
        return stderr;
    return fopen(dest, "a+");
}

void closeDest(FILE *fp) {
    if (fp == stdout || fp == stderr)
        fflush(fp);
    else
        fclose(fp);
}

// Stores the destination as the writer will use it. A name that does not fit is refused rather
// than cut, because a cut path would name a different file.
bool storeDest(LOGIO *lp, const char *dest) {
    int n;
    if (isStdout(dest) || isStderr(dest) || dest[0] == '/') {
        n = snprintf(lp->dest, sizeof lp->dest, "%s", dest);
    } else {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        n = snprintf(lp->dest, sizeof lp->dest, "%s/%s", cwd, dest);
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof lp->dest) {
        lp->dest[0] = '\0';
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

int readThreshold(LOGIO *lp) {
    std::lock_guard<std::mutex> guard(lp->lock);
    return lp->threshold;
}

// Room for the time stamp, the tag (prefix and ids), the message and the blanks between.
constexpr size_t kLineLen = LOGIO_TSFMTLEN + 1 + LOGIO_MAXPATHLEN + 32 + LOGIO_MSGLEN + 2;

// The line is built whole and handed to the stream in one write: the handle's lock serialises
// only its own lines, and threads logging through other handles (every null-handle call makes
// one) share standard output.
void writeLine(LOGIO *lp) {
    char line[kLineLen];
    size_t len = 0;
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) {
        len = strftime(line, LOGIO_TSFMTLEN + 1, lp->tsfmt, &local);
        if (len > 0)
            line[len++] = ' ';
    }
    const int n = snprintf(line + len, sizeof line - len, "%s[%d:%u] %s\n", lp->pname,
                           static_cast<int>(getpid()), static_cast<unsigned>(gettid()), lp->msg);
    if (n < 0)
        return;
    len += std::min(static_cast<size_t>(n), sizeof line - len - 1);

    FILE *fp = openDest(lp->dest);
    if (fp == nullptr)
        return;
    fwrite(line, 1, len, fp);
    closeDest(fp);
}

void formatAndWrite(LOGIO *lp, const char *format, va_list ap) {
    std::lock_guard<std::mutex> guard(lp->lock);
    memset(lp->msg, 0, sizeof lp->msg);
    vsnprintf(lp->msg, sizeof lp->msg, format, ap);

    size_t len = strlen(lp->msg);
    while (len > 0 && lp->msg[len - 1] == '\n')
        lp->msg[--len] = '\0';

    if (lp->callback)
        lp->callback(lp->msg);
    else
        writeLine(lp);
}

} // namespace

bool logioInit(LOGIO *lp, const char *dest, LOGIO_CALLBACK callback, const char *prefix) {
    if (lp == nullptr) {
        errno = EINVAL;
        return false;
    }
    bool haveDest = dest != nullptr && dest[0] != '\0';
    if (haveDest && callback) {
        errno = EINVAL;
        return false;
    }

    std::lock_guard<std::mutex> guard(lp->lock);
    lp->callback = nullptr;
    memset(lp->dest, 0, sizeof lp->dest);
    memset(lp->pname, 0, sizeof lp->pname);
    memset(lp->msg, 0, sizeof lp->msg);
    snprintf(lp->pname, sizeof lp->pname, "%s", prefix != nullptr ? prefix : "");
    snprintf(lp->tsfmt, sizeof lp->tsfmt, "%s", kTimeFormat);
    lp->threshold = 6;

    if (callback) {
        lp->callback = std::move(callback);
        return true;
    }
    if (!haveDest)
        dest = "-";
    if (startsWithNoCase(dest, "syslog")) {
        errno = EINVAL;
        return false;
    }
    if (!storeDest(lp, dest))
        return false;

    FILE *fp = openDest(lp->dest);
    if (fp == nullptr)
        return false;
    if (fp != stdout && fp != stderr)
        fclose(fp);
    return true;
}

int logioSetThreshold(LOGIO *lp, int level) {
    if (lp == nullptr || level < 0 || level > 7) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> guard(lp->lock);
    lp->threshold = level;
    return level;
}

void logioVmsg(LOGIO *lp, int level, const char *format, va_list ap) {
    if (lp == nullptr) {
        LOGIO temp;
        if (!logioInit(&temp, "stdout", nullptr, "logioMsg"))
            return;
        logioVmsg(&temp, level, format, ap);
        return;
    }
    if (format == nullptr || level > readThreshold(lp))
        return;
    formatAndWrite(lp, format, ap);
}

void logioMsg(LOGIO *lp, int level, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    logioVmsg(lp, level, format, ap);
    va_end(ap);
}
