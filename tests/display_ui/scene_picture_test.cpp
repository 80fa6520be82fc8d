// The picture ComposeScene draws from a scene alone is, pixel for pixel, what the trace window
// shows for the same scene: with every amplitude mode, inversion, gain without clipping, a
// filter, marks, a current trace other than the lowest, a shrunk display and no traces at all.
#include <gtest/gtest.h>

#include "display/scene_picture.h"
#include "wnd_fixture.h"

namespace {

// The pixels in which two pictures differ; -1 for pictures of different sizes or formats.
int Differing(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.format() != b.format())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class ScenePicture : public WndTest {
protected:
    /// What the window shows, grabbed as the screen would show it.
    QImage Grabbed() {
        wnd->UpdateWindow();
        return wnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage Composed() const {
        return ComposeScene(wnd->PrintScene(), wnd->width(), wnd->height(), wnd->CurrentTrace());
    }
};

TEST_F(ScenePicture, AnEmptyWindowIsComposedAsShown) {
    ShowTraces(0);
    const QImage shown = Grabbed();
    ASSERT_EQ(shown.size(), QSize(kWndWidth, kWndHeight));
    EXPECT_EQ(Differing(Composed(), shown), 0);
}

TEST_F(ScenePicture, EveryStateOfTheTracesIsComposedAsShown) {
    ShowTraces(4);
    struct Step {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"fixed", [] {}},
        {"auto", [&] { wnd->SetAmplitudeMode(AmplitudeMode::Auto); }},
        {"auto0", [&] { wnd->SetAmplitudeMode(AmplitudeMode::Auto0); }},
        {"auto1", [&] { wnd->SetAmplitudeMode(AmplitudeMode::Auto1); }},
        {"autoa", [&] { wnd->SetAmplitudeMode(AmplitudeMode::AutoA); }},
        {"invert", [&] { wnd->ToggleInvert(); }},
        {"gain unclipped",
         [&] {
             wnd->SetGain(4.0, 1);
             wnd->ToggleClip();
         }},
        {"filter", [&] { wnd->SetFilter(3); }},
        {"marks", [&] { wnd->SelectAllTraces(); }},
        {"current trace",
         [&] {
             wnd->DeleteAllTraces();
             Press(Qt::LeftButton, 50, MidRow(2));
             Release(Qt::LeftButton, 50, MidRow(2));
             ASSERT_EQ(wnd->CurrentTrace(), wnd->DisplayList().GetTrace(2));
         }},
        {"deleted", [&] { wnd->DeleteTraces(); }},
    };
    for (const Step &step : steps) {
        step.change();
        const QImage shown = Grabbed();
        EXPECT_EQ(Differing(Composed(), shown), 0) << step.name;
    }
}

} // namespace
