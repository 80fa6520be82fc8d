/*
 * Checks utilGlobMatch with a table of pattern and text pairs, then with thousands of stars in one
 * pattern.
 */
#include "util/glob.h"

#include <gtest/gtest.h>

#include <string>

TEST(GlobMatch, TableOfPatterns) {
    struct Case {
        const char *pattern;
        const char *text;
        bool match;
    };
    // A match must cover the whole text and ignores case. A star may stand for nothing, so B*Z
    // takes BZ, while ?*? needs two characters and refuses A.
    const Case cases[] = {
        {"COLA", "COLA", true},   {"cola", "COLA", true}, {"COL", "COLA", false},
        {"COLA", "COL", false},   {"*", "", true},        {"*", "BHZ", true},
        {"", "", true},           {"", "A", false},       {"?", "", false},
        {"BH?", "BHZ", true},     {"BH?", "BH", false},   {"B*Z", "BZ", true},
        {"B*Z", "BHHZ", true},    {"B*Z", "BHZE", false}, {"*Z*Z", "AZBZ", true},
        {"*Z*Z", "AZBZC", false}, {"**?", "A", true},     {"a*b*c", "AXBYBXC", true},
        {"?*?", "A", false},      {"*?Z", "BZ", true},    {"* ", "00 ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utilGlobMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(GlobMatch, LongStarsRunWithoutRecursion) {
    const std::string pattern = std::string(5000, '*') + "Z";
    EXPECT_TRUE(utilGlobMatch(pattern, std::string(5000, 'A') + "Z"));
    // Without a final Z no split of the text among the stars can match, and trying them all would
    // not end in practice.
    EXPECT_FALSE(utilGlobMatch(pattern, std::string(5000, 'A')));
}
