// The history of the views left, and the steps the wheel and the keys take.

#include <gtest/gtest.h>

#include <cmath>

#include "display/view_history.h"
#include "display/view_steps.h"

namespace {

// Views differ by begin, or by ampMax alone when begin is equal; the width stays 10 seconds.
ViewState At(double begin, int32_t ampMax = 100) {
    return {{begin, begin + 10.0}, {{-ampMax, ampMax, -100, 100}}, AmplitudeMode::Fixed};
}

} // namespace

TEST(ViewHistory, BackAndForwardWalkTheViewsLeft) {
    CViewHistory history;
    history.Record(At(0));
    history.Record(At(10));
    const ViewState now = At(20);
    // Back is given the view now shown and keeps it for the way forward; that is how Forward below
    // can return At(20), which was never recorded.
    EXPECT_EQ(history.Back(now), At(10));
    EXPECT_EQ(history.Back(At(10)), At(0));
    EXPECT_EQ(history.Back(At(0)), std::nullopt);
    EXPECT_EQ(history.Forward(At(0)), At(10));
    EXPECT_EQ(history.Forward(At(10)), now);
    EXPECT_EQ(history.Forward(now), std::nullopt);
    EXPECT_EQ(history.Back(now), At(10));
}

TEST(ViewHistory, ANewChangeDropsTheForwardViews) {
    CViewHistory history;
    history.Record(At(0));
    ASSERT_EQ(history.Back(At(10)), At(0));
    // Going back left At(10) on the forward side; this new record has to drop it.
    history.Record(At(0));
    EXPECT_EQ(history.ForwardCount(), 0u);
    EXPECT_EQ(history.Forward(At(5)), std::nullopt);
}

TEST(ViewHistory, EqualViewsAreNotWalkedThrough) {
    CViewHistory history;
    history.Record(At(0));
    history.Record(At(0));
    history.Record(At(0, 50)); // only the amplitude differs: another view
    // Three records leave two entries, as the second At(0) equals the newest one held.
    EXPECT_EQ(history.BackCount(), 2u);
    // A view equal to the one shown is skipped: back goes where something changes.
    history.Record(At(20));
    EXPECT_EQ(history.Back(At(20)), At(0, 50));
    EXPECT_EQ(history.Back(At(0, 50)), At(0));
}

TEST(ViewHistory, HoldsTheNewestHundredViews) {
    CViewHistory history;
    for (int i = 0; i < 150; ++i)
        history.Record(At(i));
    // Of At(0) to At(149) the oldest fifty are gone, so At(50) to At(149) remain.
    EXPECT_EQ(history.BackCount(), CViewHistory::kMaxEntries);
    ViewState current = At(150);
    int steps = 0;
    while (std::optional<ViewState> state = history.Back(current)) {
        current = *state;
        ++steps;
    }
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(current, At(50));
    // Each step back puts one view on the forward side, so the total stays at the limit: here 0
    // back and 100 forward.
    EXPECT_EQ(history.BackCount() + history.ForwardCount(), CViewHistory::kMaxEntries);
}

TEST(ViewHistory, ClearForgetsBothWays) {
    CViewHistory history;
    history.Record(At(0));
    history.Record(At(10));
    ASSERT_TRUE(history.Back(At(20)));
    history.Clear();
    EXPECT_EQ(history.Back(At(20)), std::nullopt);
    EXPECT_EQ(history.Forward(At(20)), std::nullopt);
}

TEST(ViewSteps, WheelFactorIsAPowerOfTheNotch) {
    // The factor is 1.25 to the power delta / 120: a notch back gives 1 / 1.25 = 0.8, and half a
    // notch the square root.
    EXPECT_DOUBLE_EQ(WheelZoomFactor(120), 1.25);
    EXPECT_DOUBLE_EQ(WheelZoomFactor(-120), 0.8);
    EXPECT_DOUBLE_EQ(WheelZoomFactor(60), std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(WheelZoomFactor(0), 1.0);
}

TEST(ViewSteps, ZoomKeepsItsPointAndMovesKeepTheWidth) {
    const TimeWindow view{100.0, 200.0};
    // Factor 2 halves the width to 50. The point 120 lies a fifth of the way in and stays there,
    // so the view begins at 120 - 10 = 110.
    EXPECT_EQ(ZoomedAbout(view, 120.0, 2.0), (TimeWindow{110.0, 160.0}));
    EXPECT_EQ(ZoomedAbout(view, 150.0, 0.5), (TimeWindow{50.0, 250.0}));
    EXPECT_EQ(MovedByWidths(view, -0.25), (TimeWindow{75.0, 175.0}));
    EXPECT_EQ(MovedByWidths(view, 1.0), (TimeWindow{200.0, 300.0}));
    const TimeWindow extent{40.0, 500.0};
    EXPECT_EQ(AtExtentBegin(view, extent), (TimeWindow{40.0, 140.0}));
    EXPECT_EQ(AtExtentEnd(view, extent), (TimeWindow{400.0, 500.0}));
}

TEST(ViewSteps, UsableViewsAreSetAndWide) {
    EXPECT_TRUE(UsableView({0.0, 1.0}));
    EXPECT_FALSE(UsableView({-1.0, -1.0}));
    // A negative begin makes a view unusable even if it has width.
    EXPECT_FALSE(UsableView({-0.5, 10.0}));
    EXPECT_FALSE(UsableView({5.0, 5.0}));
    EXPECT_FALSE(UsableView({5.0, INFINITY}));
}

TEST(ViewSteps, AmplitudeZoomKeepsTheCountAtTheCursor) {
    // The range of 2000 counts halves to 1000 and 500 stays three quarters of the way up: 500 -
    // 750 = -250, and 500 + 250 = 750.
    EXPECT_EQ(AmplitudeZoomedAbout({-1000, 1000}, 500, 2.0).min, -250);
    EXPECT_EQ(AmplitudeZoomedAbout({-1000, 1000}, 500, 2.0).max, 750);
    EXPECT_EQ(AmplitudeZoomedAbout({-1000, 1000}, 0, 0.5).min, -2000);
    EXPECT_EQ(AmplitudeZoomedAbout({-1000, 1000}, 0, 0.5).max, 2000);
    // However far it zooms in, the window keeps one count.
    const AmplitudeRange tight = AmplitudeZoomedAbout({-2, 2}, 0, 1000.0);
    EXPECT_GE(tight.max, tight.min + 1);
}
