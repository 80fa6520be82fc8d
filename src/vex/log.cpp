/*
 * Writes log lines without disturbing errno and condenses repeated ones: the first message of a
 * kind is written in full, later ones are counted, and the count goes out with a repeat once
 * kPeriod has passed, or when flush is called.
 */
#include "vex/log_p.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "vex/repeat_log.h"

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

void VexRepeatLog::note(LOGIO *lp, int level, const char *who, const char *peer,
                        const std::string &what, const std::string &detail, Clock::time_point now) {
    // Kept for summarise, since flush is given no log of its own.
    lp_ = lp;
    try {
        for (Kind &kind : kinds_) {
            if (kind.what != what)
                continue;
            ++kind.repeats;
            kind.peer = peer;
            if (now - kind.lastLine >= kPeriod)
                summarise(kind, now);
            return;
        }
        // The last place in the table is held back for kOthers, which collects the kinds that no
        // longer fit. The nested call passes kOthers itself, so it can't recurse again.
        if (kinds_.size() + 1 >= kMaxKinds && what != kOthers) {
            note(lp, level, who, peer, kOthers, "", now);
            return;
        }
        kinds_.push_back(Kind{what, who, peer, level, 0, now});
    } catch (const std::bad_alloc &) {
        // Without memory to remember the kind, the line is written as it is.
    }
    vexLog(lp, level, "%s: %s: %s%s", who, peer, what.c_str(), detail.c_str());
}

void VexRepeatLog::flush(Clock::time_point now) {
    // The kinds stay in the table, so a later repeat is counted again rather than written in full.
    for (Kind &kind : kinds_)
        if (kind.repeats != 0)
            summarise(kind, now);
}

void VexRepeatLog::summarise(Kind &kind, Clock::time_point now) {
    vexLog(lp_, kind.level, "%s: %s: %s (%llu more)", kind.who.c_str(), kind.peer.c_str(),
           kind.what.c_str(), (unsigned long long)kind.repeats);
    kind.repeats = 0;
    kind.lastLine = now;
}
