#include "server/time_text.h"

#include "util/iso_time.h"

bool halodParseTime(const std::string &text, double *seconds) {
    // halod has always taken more than quaver-cli: times before 1970, a date alone, a blank for
    // the T, and its fields as the C library's scanf and strtod read them.
    UtilIsoTimeRules rules;
    rules.beforeEpoch = true;
    rules.noUpperBound = true;
    rules.dateAlone = true;
    rules.blankForT = true;
    rules.scanfFields = true;
    return utilParseIsoTime(text.c_str(), rules, seconds);
}
