// The "AMP:" drop-down follows the amplitude mode that going back through the views brings back.

#include "frame_fixture.h"

#include <QAction>
#include <QMenu>

#include "display/trace_samples.h"

namespace {

using ModeMenu = FrameTest;

// The title and the check marks must follow the mode both ways: Auto, then Fixed by command, Auto
// again with Backspace, and Fixed once more with Alt+Right.
TEST_F(ModeMenu, GoingBackShowsTheModeBroughtBack) {
    CTraceModel &model = Trace().Model();
    CTrace &trace = *model.TraceAt(model.AddTrace(testdraw::MakeTrace(10.0, "STA")));
    // A trace with samples and a set view give the window something to draw before the mode
    // changes.
    testdraw::AddSamples(trace, 0.0, std::vector<int32_t>(1000, 5));
    model.SetView({0.0, 100.0});
    model.SetExtent({0.0, 100.0});
    Trace().Redraw();
    ASSERT_EQ(Amp()->title(), QStringLiteral("Ampl:A"));

    ASSERT_TRUE(SendCommand(frame.get(), ID_AMP_FIXED));
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:Fx"));
    // Goes back to the view before the Fixed command, which was in mode Auto.
    QTest::keyClick(&Trace(), Qt::Key_Backspace);
    EXPECT_EQ(Settings().ampMode, AmplitudeMode::Auto);
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:A"));
    EXPECT_TRUE(Item(ID_AMP_AUTO)->isChecked());
    EXPECT_FALSE(Item(ID_AMP_FIXED)->isChecked());
    QTest::keyClick(&Trace(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:Fx"));
    EXPECT_TRUE(Item(ID_AMP_FIXED)->isChecked());
}

} // namespace
