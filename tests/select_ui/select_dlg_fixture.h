#pragma once
// The selection dialog under test: a fresh working directory for quaver.ini, message boxes and
// beeps recorded instead of shown, halod in process on an ephemeral loopback port, and helpers
// that drive the dialog with real mouse and key events.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/date_time_edit.h"
#include "controls/list_ctrl.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "select/select_dlg.h"
#include "server/halod_server.h"
#include "settings/settings.h"
#include "temp_dir.h"

// Readable failures for texts of the widgets.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

/// 2007-09-05 13:46:40 UTC, where the synthetic streams begin.
inline constexpr double kStreamBegin = 1189000000.0;

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned icon = 0;
};

/// The keys of quaver.ini as "section/key" -> value, sections and keys as the file spells them.
using IniMap = std::map<std::string, std::string>;

inline IniMap ReadIni(const std::string &path = "quaver.ini") {
    IniMap keys;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

/// The entries of keys whose name starts with prefix.
inline IniMap IniSection(const IniMap &keys, const std::string &section) {
    IniMap part;
    for (const auto &[name, value] : keys)
        if (name.rfind(section + "/", 0) == 0)
            part.emplace(name, value);
    return part;
}

inline HalodSyntheticSpec Stream(const char *sta, const char *cha, const char *loc, double rate,
                                 double hours = 1.0) {
    HalodSyntheticSpec spec;
    spec.sta = sta;
    spec.cha = cha;
    spec.loc = loc;
    spec.rate = rate;
    spec.begin = kStreamBegin;
    spec.end = kStreamBegin + hours * 3600.0;
    return spec;
}

class SelectDlgTest : public testing::Test {
protected:
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        ASSERT_FALSE(m_dir.Path().empty());
        std::filesystem::current_path(m_dir.Path());
        g_serverName = "localhost";
        g_serverPort = kDefaultServerPort;
        g_timeFormat = TimeFormat::MonthDayYear;
        g_outputByteOrder = 0;
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &r) {
            m_boxes.push_back({r.text.toStdString(), r.caption.toStdString(), r.icon});
            return int(IDOK);
        });
        PlatformSetBeepHook([this](unsigned type) { m_beeps.push_back(type); });
    }

    void TearDown() override {
        m_dlg.reset();
        PlatformSetMessageBoxHook({});
        PlatformSetBeepHook({});
        if (m_server)
            m_server->stop();
        std::filesystem::current_path(m_oldDir);
    }

    /// Starts halod with streams and names it as the server in quaver.ini; returns its port.
    int StartServer(std::vector<HalodSyntheticSpec> streams, unsigned maxClients = 64) {
        HalodConfig config;
        config.port = 0;
        config.synthetic = std::move(streams);
        config.maxClients = maxClients;
        m_server = std::make_unique<HalodServer>(std::move(config));
        const int port = m_server->start();
        EXPECT_GT(port, 0) << m_server->error();
        SetConfig("127.0.0.1", port);
        return port;
    }

    /// The standard catalogue: STA1 with BHZ, BHN, BHE (location 00), STA2 with LHZ (blank).
    int StartStandardServer() {
        return StartServer({Stream("STA1", "BHZ", "00", 20.0), Stream("STA1", "BHN", "00", 20.0),
                            Stream("STA1", "BHE", "00", 20.0),
                            Stream("STA2", "LHZ", "", 1.0, 2.0)});
    }

    static void SetConfig(const std::string &server, int port) {
        WritePrivateProfileString(kConfigSection, "SERVER", server.c_str(), kSettingsFile);
        WritePrivateProfileString(kConfigSection, "PORT", std::to_string(port).c_str(),
                                  kSettingsFile);
    }

    static void AppendIni(const std::string &text) {
        std::ofstream out("quaver.ini", std::ios::app);
        out << text;
    }

    /// Makes the dialog (the caller may set its interval first) and opens it when open is set,
    /// waiting for its opening query to end.
    CSelectDlg &Dialog(bool open = true, double begin = -1.0, double end = -1.0) {
        m_dlg = std::make_unique<CSelectDlg>();
        m_dlg->m_begin = begin;
        m_dlg->m_end = end;
        if (open)
            Open();
        return *m_dlg;
    }

    void Open() {
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_dlg->IsReady(); }, 60000));
    }

    CListCtrl *Stations() const { return GetDlgItemAs<CListCtrl>(m_dlg.get(), IDC_STATION_LIST); }
    CListCtrl *Channels() const { return GetDlgItemAs<CListCtrl>(m_dlg.get(), IDC_CHANNEL_LIST); }
    CDateTimeEdit *Field(int id) const { return GetDlgItemAs<CDateTimeEdit>(m_dlg.get(), id); }
    QComboBox *Combo() const { return GetDlgItemAs<QComboBox>(m_dlg.get(), IDC_SERVER_COMBO); }

    void Click(int id) {
        QPushButton *button = m_dlg->DlgButton(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// The row of list whose column-0 text is text and whose column-1 text is sub (when given).
    static int FindRow(const CListCtrl *list, const QString &text, const QString &sub = {}) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == text &&
                (sub.isEmpty() || list->GetItemText(row, 1) == sub))
                return row;
        return -1;
    }

    /// A point x pixels from the left edge of row's middle.
    static QPoint RowPoint(const CListCtrl *list, int row, int x) {
        return {x, row * list->RowHeight() + list->RowHeight() / 2};
    }

    /// Clicks row's check image.
    static void ClickCheck(CListCtrl *list, int row, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), button, {}, RowPoint(list, row, 5));
    }

    /// "station channel location tick" of every channel row, top to bottom.
    std::vector<std::string> ChannelRows() const {
        std::vector<std::string> rows;
        const CListCtrl *list = Channels();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back((list->GetItemText(row, 0) + " " + list->GetItemText(row, 1) + " " +
                            list->GetItemText(row, 2) + " " +
                            QString::number(list->GetStateImage(row)))
                               .toStdString());
        return rows;
    }

    /// "station tick" of every station row.
    std::vector<std::string> StationRows() const {
        std::vector<std::string> rows;
        const CListCtrl *list = Stations();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(
                (list->GetItemText(row, 0) + " " + QString::number(list->GetStateImage(row)))
                    .toStdString());
        return rows;
    }

    TempDir m_dir;
    std::filesystem::path m_oldDir;
    std::unique_ptr<HalodServer> m_server;
    std::unique_ptr<CSelectDlg> m_dlg;
    std::vector<RecordedBox> m_boxes;
    std::vector<unsigned> m_beeps;
};
