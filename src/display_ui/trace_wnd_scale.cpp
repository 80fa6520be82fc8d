// The amplitude commands of the trace window: modes, gain, clipping, inversion, filter, and the
// vertical adjustments of single traces.

#include "display_ui/trace_wnd.h"

#include <cmath>

#include "display/trace.h"

void CTraceWnd::SetAmplitudeMode(AmplitudeMode mode) {
    Remembered([&] {
        m_settings.ampMode = mode;
        if (mode != AmplitudeMode::Fixed)
            Redraw();
    });
}

bool CTraceWnd::ToggleClip() {
    m_settings.clipOff = !m_settings.clipOff;
    Redraw();
    return m_settings.clipOff;
}

void CTraceWnd::ToggleInvert() {
    m_settings.invert = !m_settings.invert;
    Redraw();
}

void CTraceWnd::SetGain(double factor, int how) {
    if (how == 0) {
        m_settings.gain = 1.0;
    } else if (how == 1) {
        // A gain item that reads as zero (or a run of items past the range of a double) would
        // make every window empty or infinite: such a factor is ignored.
        const double gain = m_settings.gain * factor;
        if (std::isfinite(factor) && factor > 0.0 && std::isfinite(gain) && gain > 0.0)
            m_settings.gain = gain;
    }
    Redraw();
}

void CTraceWnd::SetFilter(int32_t index) {
    m_settings.filterIndex = index;
    Redraw();
}

void CTraceWnd::ExpandVertical() {
    Remembered([this] {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RescaleMarked(Scene(), true, Height(), &m_bitmaps);
    });
    AfterVerticalChange(nullptr);
}

void CTraceWnd::ContractVertical() {
    if (m_currentTrace < 0)
        return;
    Remembered([this] {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RescaleMarked(Scene(), false, Height(), &m_bitmaps);
    });
    AfterVerticalChange(nullptr);
}

void CTraceWnd::ShiftUp() {
    ShiftCurrentTrace(true);
}

void CTraceWnd::ShiftDown() {
    ShiftCurrentTrace(false);
}

void CTraceWnd::ShiftCurrentTrace(bool up) {
    if (m_currentTrace < 0)
        return;
    bool shifted = false;
    Remembered([&] {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        shifted = ShiftTraceWindow(Scene(), m_currentTrace, up, Height(), &m_bitmaps);
    });
    if (!shifted)
        return;
    // The band as far as the plot's right edge, which it stops short of.
    const LiftedRect &band = Traces()[size_t(m_currentTrace)]->m_bandRect;
    const CRect area{band.left, Height() - band.upper, width(), Height() - band.lower};
    AfterVerticalChange(&area);
}

void CTraceWnd::AfterVerticalChange(const CRect *area) {
    // With clipping off the new curve was drawn over the old one, which may reach into other
    // bands: the whole plot is drawn again from the windows as they now are.
    if (m_settings.clipOff) {
        RedrawPlot();
        area = nullptr;
    }
    InvalidateRect(area, false);
}
