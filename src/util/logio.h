#pragma once
// The message log of the data server client. A LOGIO handle decides where lines go (standard
// output, standard error, a file opened per line, or a callback) and which levels pass. A null
// handle passed to logioMsg means "standard output, prefix logioMsg, threshold 6".

#include <cstdarg>
#include <functional>
#include <mutex>

/// Receives each finished message text instead of a destination (tests collect lines this way).
using LOGIO_CALLBACK = std::function<void(const char *text)>;

inline constexpr int LOGIO_MAXPATHLEN = 255;
inline constexpr int LOGIO_MSGLEN = 1024;
inline constexpr int LOGIO_TSFMTLEN = 63;

struct LOGIO {
    std::mutex lock;
    LOGIO_CALLBACK callback;
    char dest[LOGIO_MAXPATHLEN + 1] = {};
    char pname[LOGIO_MAXPATHLEN + 1] = {};
    char msg[LOGIO_MSGLEN] = {};
    char tsfmt[LOGIO_TSFMTLEN + 1] = {};
    int threshold = 6;
};

/// Prepares a handle for a destination ("-", "stdout", "stderr", an absolute path or a name below
/// the current directory) or a callback; neither means "-". Returns false with errno EINVAL when
/// both are given or for syslog destinations, ENAMETOOLONG when the full path does not fit in
/// LOGIO_MAXPATHLEN characters, or the open error when the destination can't be opened.
bool logioInit(LOGIO *lp, const char *dest, LOGIO_CALLBACK callback, const char *prefix);

/// Sets the threshold to a level 0..7 and returns it; -1 (handle unchanged) for any other level
/// or a null handle.
int logioSetThreshold(LOGIO *lp, int level);

/// Writes one formatted line when level <= the handle's threshold. Never reports failure.
void logioMsg(LOGIO *lp, int level, const char *format, ...) __attribute__((format(printf, 3, 4)));

/// Same as logioMsg with a va_list.
void logioVmsg(LOGIO *lp, int level, const char *format, va_list ap)
    __attribute__((format(printf, 3, 0)));
