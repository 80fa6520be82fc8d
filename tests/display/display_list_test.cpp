/*
 * Drives the marks of a display list with a table of short scripts and with a long random run. The
 * rule behind both is that n marked positions carry the orders 0 to n - 1 without gap or repeat,
 * in the sequence they were marked. KeepMarked depends on it, since it puts the last marked trace
 * on top and works down the orders. The random run predicts each result from the list's getters
 * before the operation and compares afterwards.
 */
#include "display/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Can't be mistaken for an order, as those start at 0.
constexpr int kUnmarked = -1;

// One row: a list of `traces` items in channel-set order, a script of operations, and the state
// expected afterwards. Script words: tN ToggleMark(N), K KeepMarked, R RemoveMarked, A MarkAll,
// U UnmarkAll, O the "Original" reset (Clear, then Append of every trace).
struct ListCase {
    const char *name;
    int traces;
    const char *script;
    // Its length is also the expected length of the list, and expectOrders needs as many entries.
    std::vector<int> expectTraces;
    std::vector<int> expectOrders;  // per position: the mark order, or kUnmarked
    std::vector<int> expectResults; // what ToggleMark, MarkAll and UnmarkAll returned, in order
};

void ResetOriginal(CDisplayList &list, int traces) {
    list.Clear();
    for (int i = 0; i < traces; ++i)
        list.Append(i);
}

// Words are separated by blanks. The number after t is a position in the list as it stands at that
// moment, so after K or R the same number can mean another trace.
std::vector<int> RunScript(CDisplayList &list, int traces, const std::string &script) {
    std::vector<int> results;
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        switch (word[0]) {
        case 't':
            results.push_back(list.ToggleMark(std::stoi(word.substr(1))));
            break;
        case 'K':
            list.KeepMarked();
            break;
        case 'R':
            list.RemoveMarked();
            break;
        case 'A':
            results.push_back(list.MarkAll());
            break;
        case 'U':
            results.push_back(list.UnmarkAll());
            break;
        case 'O':
            ResetOriginal(list, traces);
            break;
        default:
            // Not fatal: the script goes on, but the test is reported as failed.
            ADD_FAILURE() << "bad script word " << word;
        }
    }
    return results;
}

class DisplayListCase : public ::testing::TestWithParam<ListCase> {};

TEST_P(DisplayListCase, EndsInExpectedState) {
    const ListCase &c = GetParam();
    CDisplayList list;
    ResetOriginal(list, c.traces);
    std::vector<int> results = RunScript(list, c.traces, c.script);

    EXPECT_EQ(results, c.expectResults);
    // Has to stop the test on a mismatch, because the loop below indexes the expected vectors by
    // position.
    ASSERT_EQ(list.GetCount(), int(c.expectTraces.size()));
    int marked = 0;
    for (int pos = 0; pos < list.GetCount(); ++pos) {
        SCOPED_TRACE("position " + std::to_string(pos));
        EXPECT_EQ(list.GetTrace(pos), c.expectTraces[size_t(pos)]);
        int order = c.expectOrders[size_t(pos)];
        EXPECT_EQ(list.IsMarked(pos), order != kUnmarked);
        // The order of an unmarked position is not compared; only marked ones have a meaningful
        // order.
        if (order != kUnmarked) {
            EXPECT_EQ(list.GetMarkOrder(pos), order);
            ++marked;
        }
    }
    EXPECT_EQ(list.GetMarkCount(), marked);
    EXPECT_TRUE(list.MarksConsistent());
}

// In "t4 t1 t3 K" the positions 4, 1, 3 get orders 0, 1, 2, and keeping them highest first gives
// 3, 1, 4. In "t2 t0 t1 t0 t0 K" the orders start as 2:0, 0:1, 1:2; unmarking 0 moves position 1
// down to order 1, marking it again gives it order 2, and the result is 0, 1, 2. In the last row
// the first K leaves 4, 0, so t0 then marks trace 4.
const ListCase kListCases[] = {
    {"SelectPutsFirstMarkedOnTop", 5, "t4 t1 t3 K", {3, 1, 4}, {-1, -1, -1}, {1, 1, 1}},
    {"UnmarkClosesGap", 3, "t0 t1 t2 t1", {0, 1, 2}, {0, -1, 1}, {1, 1, 1, 0}},
    {"RemarkTakesNextOrder", 3, "t0 t1 t2 t1 t1", {0, 1, 2}, {0, 2, 1}, {1, 1, 1, 0, 1}},
    {"UnmarkLastMarked", 2, "t0 t1 t1", {0, 1}, {0, -1}, {1, 1, 0}},
    {"UnmarkFirstMarkedShiftsAll", 4, "t3 t2 t1 t3", {0, 1, 2, 3}, {-1, 1, 0, -1}, {1, 1, 1, 0}},
    {"SelectWithoutMarkEmpties", 4, "K", {}, {}, {}},
    {"OriginalRestoresAll", 4, "t2 K O", {0, 1, 2, 3}, {-1, -1, -1, -1}, {1}},
    {"DeleteWithoutMarkKeepsAll", 3, "R", {0, 1, 2}, {-1, -1, -1}, {}},
    {"DeleteAllMarkedEmpties", 3, "A R", {}, {}, {3}},
    {"DeleteKeepsOrderOfRest", 5, "t3 t0 R", {1, 2, 4}, {-1, -1, -1}, {1, 1}},
    {"SelectAllThenSelectReverses", 4, "A K", {3, 2, 1, 0}, {-1, -1, -1, -1}, {4}},
    {"SelectAllMarksByPosition", 3, "t2 A", {0, 1, 2}, {0, 1, 2}, {1, 3}},
    {"DeleteAllAfterSelectAllKeepsOrder", 4, "A U", {0, 1, 2, 3}, {-1, -1, -1, -1}, {4, 4}},
    {"MarkAfterDeleteAllStartsAtZero", 3, "A U t1", {0, 1, 2}, {-1, 0, -1}, {3, 3, 1}},
    {"SelectFollowsRenumberedOrders",
     3,
     "t2 t0 t1 t0 t0 K",
     {0, 1, 2},
     {-1, -1, -1},
     {1, 1, 1, 0, 1}},
    {"MarksAfterSelectStartAtZero", 3, "t1 t2 K t0", {2, 1}, {0, -1}, {1, 1, 1}},
    {"SelectOnSelectedList", 5, "t0 t4 K t0 t1 K", {0, 4}, {-1, -1}, {1, 1, 1, 1}},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayListCase, ::testing::ValuesIn(kListCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Independent of MarksConsistent: the marked orders, sorted, must be exactly 0 .. count - 1.
void ExpectOrdersDense(const CDisplayList &list) {
    std::vector<int> orders;
    for (int pos = 0; pos < list.GetCount(); ++pos) {
        if (list.IsMarked(pos))
            orders.push_back(list.GetMarkOrder(pos));
    }
    std::sort(orders.begin(), orders.end());
    ASSERT_EQ(int(orders.size()), list.GetMarkCount());
    // After sorting, a gap or a repeated order shows up as the first entry that differs from its
    // index.
    for (size_t i = 0; i < orders.size(); ++i)
        ASSERT_EQ(orders[i], int(i));
    ASSERT_TRUE(list.MarksConsistent());
}

std::vector<int> Traces(const CDisplayList &list, bool marked) {
    std::vector<int> traces;
    for (int pos = 0; pos < list.GetCount(); ++pos) {
        if (list.IsMarked(pos) == marked)
            traces.push_back(list.GetTrace(pos));
    }
    return traces;
}

TEST(DisplayList, RandomOperationsKeepMarkOrdersDense) {
    // A fixed seed makes the run repeat exactly, so the step number in a failure message is enough
    // to find the case again.
    std::mt19937 random(20240611);
    const int traces = 12;
    CDisplayList list;
    ResetOriginal(list, traces);
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int op = int(random() % 100);
        // An empty list has no position to toggle, so these draws fall through to KeepMarked,
        // which must cope with no items. Only the reset in the last branch fills the list again.
        if (op < 70 && list.GetCount() > 0) {
            int pos = int(random() % unsigned(list.GetCount()));
            bool was = list.IsMarked(pos);
            int order = list.GetMarkOrder(pos);
            std::vector<std::pair<int, int>> others; // (order, position) of the other marks
            for (int p = 0; p < list.GetCount(); ++p) {
                if (p != pos && list.IsMarked(p))
                    others.push_back({list.GetMarkOrder(p), p});
            }
            int now = list.ToggleMark(pos);
            ASSERT_EQ(now, was ? 0 : 1);
            ASSERT_EQ(list.IsMarked(pos), !was);
            if (!was) {
                // A new mark always comes last, so its order is the number of marks before it.
                ASSERT_EQ(list.GetMarkOrder(pos), list.GetMarkCount() - 1);
            }
            // Unmarking order 1 of 0, 1, 2 leaves 0 alone and turns 2 into 1; adding a mark
            // changes no other order.
            for (auto [before, p] : others)
                ASSERT_EQ(list.GetMarkOrder(p), was && before > order ? before - 1 : before);
        } else if (op < 76) {
            // The order is negated so that a plain ascending sort gives the highest first. Orders
            // are distinct, so the trace number never decides.
            std::vector<std::pair<int, int>> byOrder; // (-order, trace): highest order first
            for (int p = 0; p < list.GetCount(); ++p) {
                if (list.IsMarked(p))
                    byOrder.push_back({-list.GetMarkOrder(p), list.GetTrace(p)});
            }
            std::sort(byOrder.begin(), byOrder.end());
            list.KeepMarked();
            ASSERT_EQ(list.GetCount(), int(byOrder.size()));
            for (int p = 0; p < list.GetCount(); ++p)
                ASSERT_EQ(list.GetTrace(p), byOrder[size_t(p)].second);
        } else if (op < 82) {
            std::vector<int> unmarked = Traces(list, false);
            list.RemoveMarked();
            ASSERT_EQ(Traces(list, false), unmarked);
        } else if (op < 88) {
            ASSERT_EQ(list.MarkAll(), list.GetCount());
            for (int p = 0; p < list.GetCount(); ++p)
                ASSERT_EQ(list.GetMarkOrder(p), p);
        } else if (op < 94) {
            // Returns the length of the list, not the number of marks it removed.
            ASSERT_EQ(list.UnmarkAll(), list.GetCount());
            ASSERT_TRUE(Traces(list, true).empty());
        } else {
            ResetOriginal(list, traces);
        }
        ExpectOrdersDense(list);
    }
}

#ifndef NDEBUG
// The check is an assert, which is compiled out under NDEBUG, hence the condition around the test.
TEST(DisplayListDeathTest, PositionOutOfRangeAsserts) {
    CDisplayList list;
    list.Append(0);
    // With one item, 1 is the first position past the end. The statement runs in a child process,
    // so the list here is unaffected.
    EXPECT_DEATH(list.GetTrace(1), "display position out of range");
    EXPECT_DEATH(list.ToggleMark(-1), "display position out of range");
}
#endif

} // namespace
