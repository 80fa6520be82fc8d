#pragma once
// A trace window shown on the off-screen platform, with helpers to fill its traces directly, to
// drive its mouse and keys, and to read what it shows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "display/display_list.h"
#include "display/trace_samples.h"
#include "display_ui/readout_wnd.h"
#include "display_ui/trace_wnd.h"
#include "platform/key_state.h"

inline constexpr int kWndWidth = 700;
inline constexpr int kWndHeight = 400;
inline constexpr QRgb kBlue = 0xFF0000C0u;
inline constexpr QRgb kPurple = 0xFF8000C0u;
inline constexpr QRgb kOrange = 0xFFFF8000u;

/// Turns the crosshair's Scroll Lock on or off with key presses, as the user would.
inline void SetScrollLock(QWidget *target, bool on) {
    if (IsScrollLockOn() != on)
        QTest::keyClick(target, Qt::Key_ScrollLock);
    ASSERT_EQ(IsScrollLockOn(), on);
}

class WndTest : public testing::Test {
protected:
    void SetUp() override {
        wnd = std::make_unique<CTraceWnd>();
        wnd->resize(kWndWidth, kWndHeight);
        wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
        wnd->setFocus();
    }
    void TearDown() override {
        SetScrollLock(wnd.get(), false);
        wnd.reset();
    }

    /// Appends a trace of rate samples per second holding samples from begin, shown on top, with
    /// a fixed window of -1000 .. 1000.
    CTrace &AddTrace(const char *station, double rate, const std::vector<int32_t> &samples,
                     double begin) {
        CTraceModel &model = wnd->Model();
        CTrace &trace = *model.TraceAt(model.AddTrace(testdraw::MakeTrace(rate, station)));
        testdraw::AddSamples(trace, begin, samples);
        trace.m_ampMin = trace.m_baseMin = -1000;
        trace.m_ampMax = trace.m_baseMax = 1000;
        return trace;
    }
    /// count samples of a sine of the given amplitude.
    static std::vector<int32_t> Sine(int count, int amplitude, double period = 40.0) {
        std::vector<int32_t> samples(size_t(count), 0);
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = int32_t(amplitude * std::sin(6.283185307179586 * i / period));
        return samples;
    }
    /// A window of n traces of 10 samples per second over 0 .. 100 s, the view the same, the
    /// Fixed mode, drawn.
    void ShowTraces(int n) {
        for (int i = 0; i < n; ++i)
            AddTrace(i % 2 ? "ODD" : "EVEN", 10.0, Sine(1000, 800 - 100 * i), 0.0);
        SetView(0.0, 100.0);
        wnd->SetAmplitudeMode(AmplitudeMode::Fixed);
        wnd->Redraw();
    }
    void SetView(double begin, double end) {
        wnd->Model().SetView({begin, end});
        wnd->Model().SetExtent({begin, end});
    }
    /// What the window shows now (its own picture; the readouts are child windows).
    QImage Screen() {
        wnd->UpdateWindow();
        return wnd->Surface().copy();
    }
    int H() const { return wnd->Geometry().height; }
    /// The screen row of lifted y ly.
    int Row(int ly) const { return H() - ly; }
    const CTrace &Shown(int pos) const {
        return *wnd->Traces()[size_t(wnd->DisplayList().GetTrace(pos))];
    }
    /// The screen row in the middle of the plot of display position pos.
    int MidRow(int pos) const {
        const LiftedRect &r = Shown(pos).m_plotRect;
        return Row((r.lower + r.upper) / 2);
    }

    void Press(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers keys = {}) {
        Send(QEvent::MouseButtonPress, button, button, keys, x, y);
    }
    void Release(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers keys = {}) {
        Send(QEvent::MouseButtonRelease, button, Qt::NoButton, keys, x, y);
    }
    void Move(int x, int y, Qt::MouseButtons held = {}, Qt::KeyboardModifiers keys = {}) {
        Send(QEvent::MouseMove, Qt::NoButton, held, keys, x, y);
    }

    std::unique_ptr<CTraceWnd> wnd;

private:
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys, int x, int y) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, wnd->mapToGlobal(at), button, buttons, keys);
        QCoreApplication::sendEvent(wnd.get(), &event);
    }
};
