#pragma once
// The trace window against an in-process halod: a window whose loads go to a loopback server,
// the selection dialog's outcome injected, message boxes and beeps caught.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "display/load_fixture.h"
#include "display_ui/load_progress_panel.h"
#include "platform/message_box.h"
#include "wnd_fixture.h"

inline size_t SegmentCount(const CTraceWnd &wnd) {
    size_t n = 0;
    for (const auto &trace : wnd.Traces())
        n += trace->m_segments.size();
    return n;
}

// A message box as the window asked for it, with what the window showed at that moment.
struct ShownBox {
    MessageBoxRequest request;
    bool loading;
    TimeWindow extent;
};

class Loading : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &request) {
            boxes.push_back({request, wnd->IsLoading(), wnd->Extent()});
            return int(IDOK);
        });
        PlatformSetBeepHook([](unsigned) {});
    }
    void TearDown() override {
        PlatformSetMessageBoxHook({});
        PlatformSetBeepHook({});
        WndTest::TearDown();
    }
    void UseServer(int port, std::chrono::milliseconds stallLimit = std::chrono::seconds(20)) {
        LoadSettings settings = wnd->Model().GetLoadSettings();
        settings.server = "127.0.0.1";
        settings.port = port;
        settings.log = &clientLog.log;
        settings.resumeDelayMs = 10;
        settings.retryDelayMs = 50;
        settings.stallLimit = stallLimit;
        wnd->Model().SetLoadSettings(settings);
    }
    // The selection dialog's outcome: OK with the channels of cat and begin .. end.
    void Choose(double begin, double end) {
        wnd->SetSelectChannelsDialog([this, begin, end](QWidget *, double presetBegin,
                                                        double presetEnd,
                                                        const SelectionAccepted &accept) {
            presets.push_back({presetBegin, presetEnd});
            accept(cat.Channels(), begin, end);
            return int(IDOK);
        });
        wnd->SelectChannels();
    }
    bool WaitLoaded(int ms = 30000) {
        return QTest::qWaitFor([this] { return !wnd->IsLoading(); }, ms);
    }
    // Both synthetic channels over begin .. end, loaded.
    void ChooseBoth(double begin, double end) {
        cat.Add("SYN", "BHZ", "00", 20.0, true);
        cat.Add("SYN", "BHN", "00", 20.0, true);
        Choose(begin, end);
        ASSERT_TRUE(WaitLoaded());
        ASSERT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Complete);
    }

    // Waits for the load to end; true in *seen when the progress panel's text contained part
    // meanwhile.
    bool WaitLoadedWatchingPanel(const QString &part, bool *seen, int ms = 30000) {
        *seen = false;
        return QTest::qWaitFor(
            [&] {
                *seen = *seen || wnd->ProgressPanel().Text().contains(part);
                return !wnd->IsLoading();
            },
            ms);
    }

    KeptLog clientLog{"client"};
    TestCatalogue cat;
    std::vector<TimeWindow> presets;
    std::vector<ShownBox> boxes;
};
