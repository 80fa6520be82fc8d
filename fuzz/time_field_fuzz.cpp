// libFuzzer target for the masked date and time field and the list cell times: the first eight
// input bytes are a time stamp shown in every format, the rest is a field text read back in every
// format. A shown time keeps the field's layout and reads back as the same whole second; a text
// that reads back as a valid moment shows and reads back as the same moment.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/date_time_field.h"
#include "settings/time_format.h"

namespace {

// Years 1 to 9999, the calendar the conversions know.
constexpr double kFirstTime = -62135596800.0;
constexpr double kEndTime = 253402300800.0;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void show(double t, TimeFormat fmt) {
    check(std::strlen(FormatTime(t, fmt)) < 64);
    CDateTimeField field;
    field.SetFormat(fmt);
    field.SetTime(t);
    check(field.Text().size() == field.Picture().size());
    // Shown as whole seconds after rounding to the millisecond.
    if (!(t >= kFirstTime && t < kEndTime - 1))
        return;
    double back = 0;
    check(field.GetTime(&back));
    check(std::fabs(back - t) <= 1.0);
}

void readBack(const std::string &text, TimeFormat fmt) {
    CDateTimeField field;
    field.SetFormat(fmt);
    field.SetText(text);
    double t = 0;
    if (!field.GetTime(&t))
        return;
    DateTimeFields f;
    check(field.GetDateTime(&f) && IsValidDateTime(f));
    if (f.year < 1)
        return;
    CDateTimeField again;
    again.SetFormat(fmt);
    again.SetTime(t);
    double t2 = 0;
    check(again.GetTime(&t2) && t2 == t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const TimeFormat kFormats[] = {TimeFormat::MonthDayYear, TimeFormat::YearDayOfYear,
                                          TimeFormat::TimeDayMonthYear};
    if (size < sizeof(double))
        return 0;
    double t;
    std::memcpy(&t, data, sizeof t);
    const std::string text(reinterpret_cast<const char *>(data + sizeof t), size - sizeof t);
    for (const TimeFormat fmt : kFormats) {
        show(t, fmt);
        readBack(text, fmt);
    }
    return 0;
}
