// The span of live data as the user types it and as quaver.ini keeps it, with the box beside it.

#include "settings/live_span.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

// A refusal can be written as 0 seconds because no valid span is that short. Both limits are
// themselves allowed: 1440 min is exactly 86400 s, while 24.01 h is 86436 s and refused. Fractions
// are rounded to whole seconds, so 59.6 s passes as 60.
TEST(LiveSpan, TypedSpansReadInTheirUnitsWithinOneMinuteToOneDay) {
    const struct {
        const char *text;
        int seconds; // 0: refused
    } cases[] = {
        {"15 min", 900},
        {"2 h", 7200},
        {"90 s", 90},
        {"1 min", 60},
        {"24 h", 86400},
        {"1440 min", 86400},
        {"  5min ", 300},
        {"3H", 10800},
        {"1.5 hours", 5400},
        {"2 Minutes", 120},
        {"60 sec", 60},
        {"0.5 hr", 1800},
        {"59.6 s", 60},
        {"59 s", 0},
        {"24.01 h", 0},
        {"86401 s", 0},
        {"0 min", 0},
        {"30", 0},
        {"h", 0},
        {"", 0},
        {"-5 min", 0},
        {"5 days", 0},
        {"5 min extra", 0},
        {"1e3 s", 0},
        {"inf h", 0},
        {"5 m in", 0},
        {"1..5 h", 0},
        {"99999999999999999999999999999999999999999999999999999999999999999999 h", 0},
    };
    for (const auto &c : cases) {
        // No case expects -1, so it shows whether a refused text left the caller's value alone.
        // error is new for each case too, as the last check needs it to be empty exactly on
        // success.
        int seconds = -1;
        std::string error;
        const bool ok = ParseLiveSpan(c.text, &seconds, &error);
        EXPECT_EQ(ok, c.seconds != 0) << '"' << c.text << '"' << error;
        if (ok)
            EXPECT_EQ(seconds, c.seconds) << c.text;
        else
            EXPECT_EQ(seconds, -1) << "untouched on refusal: " << c.text;
        EXPECT_EQ(error.empty(), ok) << c.text;
    }
}

// There are two kinds of refusal: a span that was understood but lies outside the limits, and text
// that could not be read, which is quoted without the spaces around it.
TEST(LiveSpan, RefusalsSayWhatIsWrong) {
    int seconds = 0;
    std::string error;
    ASSERT_FALSE(ParseLiveSpan("25 h", &seconds, &error));
    EXPECT_EQ(error, "The live span must lie between 1 min and 24 h.");
    ASSERT_FALSE(ParseLiveSpan(" soon ", &seconds, &error));
    EXPECT_EQ(
        error,
        "\"soon\" is not a live span: type a number and a unit, such as 15 min, 2 h or 90 s.");
}

TEST(LiveSpan, EveryChoiceReadsBackAsItself) {
    std::vector<std::string> texts;
    for (const int seconds : LiveSpanChoices()) {
        texts.push_back(FormatLiveSpan(seconds));
        int read = 0;
        std::string error;
        EXPECT_TRUE(ParseLiveSpan(texts.back(), &read, &error)) << error;
        EXPECT_EQ(read, seconds);
    }
    // Fixes the choices and their order as well as their spelling.
    EXPECT_EQ(texts, (std::vector<std::string>{"1 min", "5 min", "10 min", "30 min", "1 h", "3 h",
                                               "6 h", "12 h", "24 h"}));
    // A span is written in the largest unit that divides it evenly: 5400 s is 90 min and not 1.5
    // h, and 90 s stays in seconds.
    EXPECT_EQ(FormatLiveSpan(90), "90 s");
    EXPECT_EQ(FormatLiveSpan(5400), "90 min");
}

// Checks a missing file, then a round trip, then hand-written values.
TEST(LiveSettingsFile, BoxAndSpanSurviveTheFileAndBadValuesReadAsTheDefaults) {
    TempDir dir;
    const std::string file = dir.File("quaver.ini");
    LiveSettings missing = LoadLiveSettings(file.c_str());
    EXPECT_FALSE(missing.live);
    EXPECT_EQ(missing.spanSeconds, 3600);

    ASSERT_TRUE(SaveLiveSettings({true, 900}, file.c_str()));
    // The exact text is compared because a change of section or key names would lose the settings
    // users have already saved.
    EXPECT_EQ(ReadWhole(file), "[-CONFIG-]\nLive=1\nLiveSpan=900\n");
    const LiveSettings read = LoadLiveSettings(file.c_str());
    EXPECT_TRUE(read.live);
    EXPECT_EQ(read.spanSeconds, 900);

    // The two keys are judged separately, so a bad span does not switch the box off: 1 with
    // 99999999999 reads as on and 3600. Only 1, with or without spaces around it, means on. A span
    // outside 60 to 86400 becomes the default and is not moved to the nearest limit: 86401 gives
    // 3600.
    const struct {
        const char *live;
        const char *span;
        bool readLive;
        int readSpan;
    } stored[] = {
        {"0", "60", false, 60},      {" 1 ", "86400", true, 86400},    {"yes", "59", false, 3600},
        {"2", "86401", false, 3600}, {"1x", "900s", false, 3600},      {"", "-900", false, 3600},
        {"-1", "1e3", false, 3600},  {"1", "99999999999", true, 3600}, {"1", "", true, 3600},
    };
    for (const auto &s : stored) {
        // The file is written directly because SaveLiveSettings takes a bool and a number and
        // could not produce text such as yes or 900s.
        WriteWhole(file, std::string("[-CONFIG-]\nLive=") + s.live + "\nLiveSpan=" + s.span + "\n");
        const LiveSettings got = LoadLiveSettings(file.c_str());
        EXPECT_EQ(got.live, s.readLive) << s.live;
        EXPECT_EQ(got.spanSeconds, s.readSpan) << s.span;
    }
}

} // namespace
