// Time formats: list cells, the entry field's text, reading it back and its range check.

#include "settings/date_time_field.h"
#include "settings/time_format.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kSep5 = 1189000000.0; // 2007-09-05 13:46:40 UTC

TEST(FormatTime, ListCellsInTheThreeFormats) {
    EXPECT_STREQ(FormatTime(kSep5, TimeFormat::MonthDayYear), "09.05.2007 13:46:40");
    EXPECT_STREQ(FormatTime(kSep5, TimeFormat::YearDayOfYear), "2007.248-13:46:40");
    EXPECT_STREQ(FormatTime(kSep5, TimeFormat::TimeDayMonthYear), "13:46:40 05.09.2007");
    EXPECT_STREQ(FormatTime(kSep5 + 0.9996, TimeFormat::MonthDayYear), "09.05.2007 13:46:41");
    EXPECT_STREQ(FormatTime(kSep5 + 0.4, TimeFormat::MonthDayYear), "09.05.2007 13:46:40");
    EXPECT_STREQ(FormatTime(0.0, TimeFormat::YearDayOfYear), "1970.001-00:00:00");
}

TEST(TimeFormat, StoredNumbersAndLayouts) {
    EXPECT_EQ(TimeFormatFromInt(1), TimeFormat::YearDayOfYear);
    EXPECT_EQ(TimeFormatFromInt(2), TimeFormat::TimeDayMonthYear);
    EXPECT_EQ(TimeFormatFromInt(3), TimeFormat::MonthDayYear);
    EXPECT_EQ(TimeFormatFromInt(-1), TimeFormat::MonthDayYear);
    EXPECT_STREQ(TimeFormatLabel(TimeFormat::YearDayOfYear), "YYYY.DDD-hour:min:sec");
    EXPECT_STREQ(TimeFormatOptionText(TimeFormat::TimeDayMonthYear), " hour:min:sec DD/MM/YYYY");
    for (int n = 0; n < kTimeFormatCount; ++n) {
        const TimeFormat fmt = TimeFormatFromInt(n);
        const char *picture = TimeFormatPicture(fmt);
        const char *literal = TimeFormatTemplate(fmt);
        ASSERT_EQ(std::strlen(picture), std::strlen(literal)) << n;
        for (size_t i = 0; picture[i] != '\0'; ++i)
            EXPECT_TRUE(literal[i] == '_' ? picture[i] == '0' : picture[i] == literal[i])
                << "format " << n << " position " << i;
    }
}

TEST(DateTimeField, ShowsAMomentInTheDisplayLayoutOfItsFormat) {
    CDateTimeField field;
    EXPECT_EQ(field.Picture(), "00.00.0000 00:00:00");
    EXPECT_EQ(field.Template(), "__.__.____ __:__:__");
    EXPECT_EQ(field.Text(), "");
    EXPECT_FALSE(field.IsValid());

    field.SetTime(kSep5);
    EXPECT_EQ(field.Text(), "09.05.2007 13:46:40");
    field.SetFormat(TimeFormat::TimeDayMonthYear);
    EXPECT_EQ(field.Text(), "09.05.2007 13:46:40") << "a new format leaves the text alone";
    EXPECT_EQ(field.Picture(), "00:00:00 00/00/0000");
    field.SetTime(kSep5);
    EXPECT_EQ(field.Text(), "13:46:40 05/09/2007");

    field.SetFormat(TimeFormat::YearDayOfYear);
    field.SetDateTime(2008, 3, 1, 12, 0, 0);
    EXPECT_EQ(field.Text(), "2008.061 12:00:00");
    EXPECT_EQ(field.Template(), "____.___ __:__:__");
    double t = 0;
    ASSERT_TRUE(field.GetTime(&t));
    EXPECT_STREQ(FormatTime(t, TimeFormat::YearDayOfYear), "2008.061-12:00:00");

    field.SetFormat(TimeFormat::MonthDayYear);
    field.SetTime(kSep5 + 0.9996);
    EXPECT_EQ(field.Text(), "09.05.2007 13:46:41");
}

struct ValidityCase {
    TimeFormat fmt;
    const char *text;
    bool valid;
    DateTimeFields fields; // checked when valid
};

TEST(DateTimeField, RangeCheckOfTheFieldsReadBack) {
    const ValidityCase cases[] = {
        {TimeFormat::MonthDayYear, "02.29.2008 00:00:00", true, {2008, 2, 29, 0, 0, 0}},
        {TimeFormat::MonthDayYear, "02.29.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "02.29.2000 00:00:00", true, {2000, 2, 29, 0, 0, 0}},
        {TimeFormat::MonthDayYear, "02.29.1900 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "13.01.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 24:00:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 23:60:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 23:59:60", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 23:59:59", true, {2007, 1, 31, 23, 59, 59}},
        {TimeFormat::MonthDayYear, "04.31.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "00.10.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "10.00.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "10.05.2007", false, {}},
        {TimeFormat::MonthDayYear, "", false, {}},
        {TimeFormat::YearDayOfYear, "2008.366 00:00:00", true, {2008, 12, 31, 0, 0, 0}},
        {TimeFormat::YearDayOfYear, "2007.366 00:00:00", false, {}},
        {TimeFormat::YearDayOfYear, "2007.365 10:20:30", true, {2007, 12, 31, 10, 20, 30}},
        {TimeFormat::YearDayOfYear, "2008.060 23:59:59", true, {2008, 2, 29, 23, 59, 59}},
        {TimeFormat::YearDayOfYear, "2008.000 00:00:00", false, {}},
        {TimeFormat::TimeDayMonthYear, "13:46:40 05/09/2007", true, {2007, 9, 5, 13, 46, 40}},
        {TimeFormat::TimeDayMonthYear, "13:46:40 31/09/2007", false, {}},
    };
    for (const ValidityCase &c : cases) {
        CDateTimeField field;
        field.SetFormat(c.fmt);
        field.SetText(c.text);
        EXPECT_EQ(field.IsValid(), c.valid) << c.text;
        if (!c.valid)
            continue;
        DateTimeFields f;
        ASSERT_TRUE(field.GetDateTime(&f)) << c.text;
        EXPECT_EQ(f.year, c.fields.year) << c.text;
        EXPECT_EQ(f.month, c.fields.month) << c.text;
        EXPECT_EQ(f.day, c.fields.day) << c.text;
        EXPECT_EQ(f.hour, c.fields.hour) << c.text;
        EXPECT_EQ(f.minute, c.fields.minute) << c.text;
        EXPECT_EQ(f.second, c.fields.second) << c.text;
    }
}

TEST(DateTimeField, DayOfYearBeyondTheYearRunsIntoMonth13) {
    DateTimeFields f;
    ASSERT_TRUE(ReadDateTimeField(TimeFormat::YearDayOfYear, "2007.366 00:00:00", &f));
    EXPECT_EQ(f.month, 13);
    EXPECT_EQ(f.day, 1);
    EXPECT_FALSE(IsValidDateTime(f));
}

TEST(DateTimeField, FieldAndTimeStampConvertBothWays) {
    for (int n = 0; n < kTimeFormatCount; ++n) {
        CDateTimeField field;
        field.SetFormat(TimeFormatFromInt(n));
        for (const double t : {0.0, 951782400.0 /* 2000-02-29 */, kSep5, 2147483647.0}) {
            field.SetTime(t);
            double back = -1;
            ASSERT_TRUE(field.GetTime(&back)) << field.Text();
            EXPECT_EQ(back, t) << field.Text();
        }
    }
    CDateTimeField broken;
    broken.SetText("13.01.2007 00:00:00");
    double untouched = 42;
    EXPECT_FALSE(broken.GetTime(&untouched));
    EXPECT_EQ(untouched, 42);
}

// The field's four digits and its check take the years 0000..9999: every time in them shows and
// reads back as the whole second it was rounded to, in every format; a time outside them would
// show a text the check refuses, so it fits nothing and shows as the unset interval (the epoch).
TEST(DateTimeField, TimesFitTheFieldExactlyWithinTheYearsItsDigitsHold) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double t;
        bool fits;
        double shown;     // the whole second shown, when it fits
        const char *text; // format 0, when it fits
    } cases[] = {
        {-62167219200.0, true, -62167219200.0, "01.01.0000 00:00:00"}, // first second of year 0
        {-62167219200.0004, true, -62167219200.0, "01.01.0000 00:00:00"},
        {-62167219201.0, false, 0, nullptr},
        {-62135596801.0, true, -62135596801.0, "12.31.0000 23:59:59"}, // year 0 is a leap year
        {-62135596800.0004, true, -62135596800.0, "01.01.0001 00:00:00"},
        {-1e10, true, -1e10, "02.10.1653 06:13:20"},
        {-0.4, true, -1.0, "12.31.1969 23:59:59"}, // seconds are cut after the rounding
        {253402300799.0, true, 253402300799.0, "12.31.9999 23:59:59"}, // last second of 9999
        {253402300799.9994, true, 253402300799.0, "12.31.9999 23:59:59"},
        {253402300799.9996, false, 0, nullptr}, // rounds into year 10000
        {253402300800.0, false, 0, nullptr},
        {1e12, false, 0, nullptr},
        {-1e12, false, 0, nullptr},
        {1e15, false, 0, nullptr},
        {kInf, false, 0, nullptr},
        {-kInf, false, 0, nullptr},
        {std::nan(""), false, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::fixed << c.t);
        EXPECT_EQ(TimeFitsField(c.t), c.fits);
        if (c.fits) {
            EXPECT_STREQ(FormatTime(c.t, TimeFormat::MonthDayYear), c.text);
        }
        for (int n = 0; n < kTimeFormatCount; ++n) {
            CDateTimeField field;
            field.SetFormat(TimeFormatFromInt(n));
            field.SetTime(c.t);
            if (n == 0) {
                EXPECT_EQ(field.Text(), c.fits ? c.text : "01.01.1970 00:00:00");
            }
            double back = -1;
            ASSERT_TRUE(field.GetTime(&back)) << "format " << n << ": " << field.Text();
            EXPECT_EQ(back, c.fits ? c.shown : 0.0) << "format " << n << ": " << field.Text();
        }
    }
}

} // namespace
