// The selection dialog's server queries: the catalogue ("Query server" and a server chosen from
// the list) and the data spans ("Update times" and the dialog's opening). Each runs on a worker
// thread into a catalogue of its own; the dialog's catalogue takes the result over only when the
// query succeeded, so a failed or cancelled query leaves the catalogue and the lists as they were.

#include "select/select_dlg.h"

#include <utility>

#include <QComboBox>
#include <QLabel>

#include "platform/message_box.h"
#include "select/select_list_ctrl.h"
#include "select/select_query_runner.h"
#include "select/settings.h"
#include "select/settings_report.h"

namespace {

// What the progress panel says while the server is asked (the text of string 1011).
QString ConnectText(const std::string &server, int port) {
    return QStringLiteral("Attempting to connect %1::%2")
        .arg(QString::fromStdString(server))
        .arg(port);
}

// A catalogue with the stations and channels of source and their spans, for a span query to
// fill without touching source.
std::unique_ptr<CStationCatalog> ChannelsOf(const CStationCatalog &source) {
    auto copy = std::make_unique<CStationCatalog>(source.File());
    copy->Clear();
    for (const auto &[name, station] : source.Stations())
        for (const CCatalogChannel *channel : station->ChannelsInOrder()) {
            copy->AddChannel(name, channel->m_code, channel->m_location,
                             channel->m_samplesPerSecond);
            CCatalogChannel *added = copy->FindStation(name)->FindChannel(channel->Key());
            added->m_dataBegin = channel->m_dataBegin;
            added->m_dataEnd = channel->m_dataEnd;
        }
    return copy;
}

} // namespace

bool CSelectDlg::QueryCatalogInBackground() {
    const std::string server = g_serverName;
    const int port = g_serverPort;
    auto fresh = std::make_unique<CStationCatalog>(m_catalog->File());
    CStationCatalog *target = fresh.get();
    const bool ok = RunServerQuery(this, ConnectText(server, port),
                                   [target, &server, port](const std::atomic<bool> *cancel) {
                                       return target->QueryCatalog(server, port, cancel);
                                   });
    if (!ok)
        return false;
    // The rows point into the old catalogue: it goes once they are gone.
    std::unique_ptr<CStationCatalog> old = std::exchange(m_catalog, std::move(fresh));
    m_channelList->DeleteAllItems();
    return true;
}

bool CSelectDlg::QueryDataSpansInBackground() {
    const std::string server = g_serverName;
    const int port = g_serverPort;
    std::unique_ptr<CStationCatalog> probe = ChannelsOf(*m_catalog);
    CStationCatalog *target = probe.get();
    const bool ok = RunServerQuery(this, ConnectText(server, port),
                                   [target, &server, port](const std::atomic<bool> *cancel) {
                                       return target->QueryDataSpans(server, port, cancel);
                                   });
    if (!ok)
        return false;
    for (const auto &[name, station] : m_catalog->Stations()) {
        const CCatalogStation *answered = probe->FindStation(name);
        for (const auto &[key, channel] : station->Channels()) {
            const CCatalogChannel *span = answered ? answered->FindChannel(key) : nullptr;
            if (span == nullptr)
                continue;
            channel->m_dataBegin = span->m_dataBegin;
            channel->m_dataEnd = span->m_dataEnd;
        }
    }
    return true;
}

void CSelectDlg::OnQueryServer() {
    g_serverName = m_serverCombo->currentText().toStdString();
    ShowStatus(true);
    if (QueryCatalogInBackground()) {
        CSettingsSaves saves;
        saves.Add(m_catalog->Save());
        FillStationList();
        if (m_serverList.AddHead(g_serverName)) {
            m_serverCombo->addItem(QString::fromStdString(g_serverName));
            saves.Add(m_serverList.Save());
        }
        ReportSettingsSave(this, saves);
    } else {
        ErrorMessage(this, QStringLiteral("Load Config from HALO server error"),
                     QStringLiteral("vexTap"));
    }
    m_status->setText(QString());
    ShowStatus(false);
}

void CSelectDlg::OnServerChosen(int index) {
    if (index < 0)
        return;
    g_serverName = m_serverCombo->itemText(index).toStdString();
    ShowStatus(true);
    if (QueryCatalogInBackground()) {
        const bool saved = m_catalog->Save();
        ReportSettingsSave(this, saved);
        FillStationList();
    } else {
        ErrorMessage(this,
                     QStringLiteral("Load Config from HALO server '%1' error")
                         .arg(QString::fromStdString(g_serverName)),
                     QStringLiteral("Zuda Dav"));
    }
    m_status->setText(QString());
    ShowStatus(false);
}

void CSelectDlg::OnServerEdited(const QString &text) {
    g_serverName = text.toStdString();
}

void CSelectDlg::OnUpdateTimes() {
    m_status->setText(ConnectText(g_serverName, g_serverPort));
    ShowStatus(true);
    if (QueryDataSpansInBackground())
        RefreshDataSpans();
    else
        MessageBeep(0);
    m_status->setText(QString());
    ShowStatus(false);
}
