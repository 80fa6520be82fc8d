#pragma once
// The whole program as the quaver program starts it, in a working directory of its own whose
// quaver.ini names an in-process halod, driven as a user would: menus walked with the keyboard,
// the selection dialog's buttons, lists and time fields clicked and typed into.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "app/print_job.h"
#include "app/quaver_app.h"
#include "controls/date_time_edit.h"
#include "controls/list_ctrl.h"
#include "display/display_list.h"
#include "display/load_fixture.h"
#include "frame_fixture.h"
#include "platform/dlg_items.h"
#include "select/select_dlg.h"
#include "select_ui/ui_hooks.h"
#include "settings/settings.h"

// A stream as the trace window names it.
struct Channel {
    const char *station;
    const char *channel;
    const char *location;
};

inline std::string Name(const CTrace &trace) {
    return trace.m_station + "." + trace.m_channel + "." + trace.m_location;
}

inline std::string Name(const Channel &c) {
    return std::string(c.station) + "." + c.channel + "." + c.location;
}

class RunningProgram : public testing::Test {
protected:
    void SetUp() override {
        m_locale = std::setlocale(LC_ALL, nullptr);
        m_oldServer = g_serverName;
        m_oldPort = g_serverPort;
        m_oldFormat = g_timeFormat;
    }

    void TearDown() override {
        app.reset();
        server.reset();
        CSplashScreen::EnableSplashScreen(true);
        CPrintJob::SetDialogHook({});
        std::setlocale(LC_ALL, m_locale.c_str());
        g_serverName = m_oldServer;
        g_serverPort = m_oldPort;
        g_timeFormat = m_oldFormat;
    }

    // Starts halod with config and writes quaver.ini for it, with more lines of -CONFIG- and
    // further sections after them.
    void Serve(const HalodConfig &config, const std::string &more = {}) {
        server = std::make_unique<LoadServer>(config);
        ASSERT_GT(server->Port(), 0);
        dir.WriteSettings("[-CONFIG-]\nSERVER=127.0.0.1\nPORT=" + std::to_string(server->Port()) +
                          "\nTIMEFORMAT=0\n" + more);
    }

    // Starts the program as main() does, with the switch that keeps the splash window away.
    CMainFrame &Start() {
        app = std::make_unique<CQuaverApp>();
        EXPECT_TRUE(app->InitInstance({QStringLiteral("quaver"), QStringLiteral("-Embedding")}));
        CMainFrame *frame = app->MainWnd();
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        return *frame;
    }

    CMainFrame &Frame() const { return *app->MainWnd(); }
    CTraceWnd &Trace() const { return Frame().TraceWnd(); }
    QMenu *Menu(int pos) const { return Frame().GetSubMenu(pos); }

    // Opens the drop-down at pos from the menu bar and walks down to the item reading text with
    // the arrow keys, then presses Enter on it, as the user would with the keyboard.
    void ChooseFromMenu(int pos, const QString &text) {
        QMenuBar *bar = Frame().GetMenu();
        ASSERT_NE(bar, nullptr);
        QMenu *menu = Menu(pos);
        ASSERT_NE(menu, nullptr);
        bar->setActiveAction(menu->menuAction());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000)) << pos;
        for (int step = 0; step <= int(menu->actions().size()); ++step) {
            if (menu->activeAction() && menu->activeAction()->text() == text)
                break;
            QTest::keyClick(menu, Qt::Key_Down);
        }
        ASSERT_NE(menu->activeAction(), nullptr) << text.toStdString();
        ASSERT_EQ(menu->activeAction()->text(), text);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
    }

    // Runs File > "Select channels..." and, while the selection dialog it opens is up, drive.
    // A dialog that drive leaves open (a failed step) is ended with Exit's result, so that the
    // test goes on; one that never gets ready is ended after a minute.
    void WithSelectionDialog(const std::function<void(CSelectDlg &)> &drive) {
        bool driven = false;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<CSelectDlg *>(QApplication::activeModalWidget());
            if (dlg == nullptr || driven)
                return;
            if (!dlg->IsReady() || !dlg->isVisible()) {
                if (waited.elapsed() > 60000) {
                    ADD_FAILURE() << "the selection dialog did not get ready";
                    dlg->done(0);
                }
                return;
            }
            driven = true;
            poll.stop();
            drive(*dlg);
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the selection dialog is still open";
                dlg->done(0);
            }
        });
        poll.start(20);
        ChooseFromMenu(kFileMenuPos, QStringLiteral("Select channels..."));
        poll.stop();
        EXPECT_TRUE(driven) << "no selection dialog came up";
    }

    static void ClickButton(CSelectDlg &dlg, int id) {
        QPushButton *button = dlg.DlgButton(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks the check image of the row of list whose first columns read station (and channel).
    static void Tick(CListCtrl *list, const char *station, const char *channel = nullptr) {
        int row = -1;
        for (int r = 0; r < list->GetItemCount() && row < 0; ++r)
            if (list->GetItemText(r, kColStation) == QLatin1String(station) &&
                (channel == nullptr || list->GetItemText(r, kColChannel) == QLatin1String(channel)))
                row = r;
        ASSERT_GE(row, 0) << station << " " << (channel ? channel : "");
        const int before = list->GetStateImage(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(5, row * list->RowHeight() + list->RowHeight() / 2));
        EXPECT_EQ(list->GetStateImage(row), before == 2 ? 1 : 2) << station;
    }

    void QueryServer(CSelectDlg &dlg) {
        ClickButton(dlg, IDC_QUERY_SERVER);
        ASSERT_TRUE(messages.boxes.empty()) << messages.boxes[0].text.toStdString();
    }

    // Ticks each channel in the dialog's lists, its station first (once: a second click on a
    // station would hide its channels again).
    static void TickChannels(CSelectDlg &dlg, const std::vector<Channel> &channels) {
        auto *stations = GetDlgItemAs<CListCtrl>(&dlg, IDC_STATION_LIST);
        auto *list = GetDlgItemAs<CListCtrl>(&dlg, IDC_CHANNEL_LIST);
        ASSERT_NE(stations, nullptr);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> ticked;
        for (const Channel &c : channels) {
            if (std::find(ticked.begin(), ticked.end(), c.station) == ticked.end()) {
                Tick(stations, c.station);
                ticked.push_back(c.station);
            }
            Tick(list, c.station, c.channel);
        }
    }

    // Types the digits of a time into a time field from its first position.
    static void TypeTime(CSelectDlg &dlg, int id, const char *digits) {
        auto *field = GetDlgItemAs<CDateTimeEdit>(&dlg, id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, QString::fromLatin1(digits));
        EXPECT_TRUE(field->IsValid()) << field->text().toStdString();
    }

    // The trace shown at display position pos.
    const CTrace &Shown(int pos) const {
        const CTrace *trace =
            DisplayedTrace(TraceList(Trace().Traces().data(), Trace().Traces().size()),
                           Trace().DisplayList(), pos);
        EXPECT_NE(trace, nullptr) << pos;
        return *trace;
    }
    const CTrace *Find(const Channel &c) const {
        for (const auto &trace : Trace().Traces())
            if (Name(*trace) == Name(c))
                return trace.get();
        return nullptr;
    }

    ScopedWorkDir dir;
    CaughtMessages messages;
    std::unique_ptr<LoadServer> server;
    std::unique_ptr<CQuaverApp> app;

private:
    std::string m_locale;
    std::string m_oldServer;
    int m_oldPort = 0;
    TimeFormat m_oldFormat = TimeFormat::MonthDayYear;
};
