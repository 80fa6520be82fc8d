// The selection dialog's server queries: the catalogue ("Query server" and a server chosen from
// the list) and the data spans ("Update times" and the dialog's opening). Each runs on a worker
// thread into a catalogue of its own; the dialog's catalogue takes the result over only when the
// query succeeded, so a failed or cancelled query leaves the catalogue and the lists as they were.
// A server that cannot be reached ends the query after a few attempts; the progress panel shows
// why each one failed, and the error box afterwards names the server, its port and the reason.
// A cancelled query shows no box: the user knows why it ended.

#include "select/select_dlg.h"

#include <utility>

#include <QComboBox>
#include <QLabel>

#include "controls/list_ctrl.h"
#include "platform/message_box.h"
#include "select/select_query_runner.h"
#include "select/settings_report.h"
#include "settings/settings.h"

namespace {

// What the progress panel says while the server is asked (the text of string 1011).
QString ConnectText(const std::string &server, int port) {
    return QStringLiteral("Attempting to connect %1::%2")
        .arg(QString::fromStdString(server))
        .arg(port);
}

// A catalogue that queries as source does, its stations and channels not loaded.
std::unique_ptr<CStationCatalog> EmptyLike(const CStationCatalog &source) {
    auto empty = std::make_unique<CStationCatalog>(source.File());
    empty->Clear();
    empty->SetRetryDelayMs(source.RetryDelayMs());
    return empty;
}

// A catalogue with the stations and channels of source and their spans, for a span query to
// fill without touching source.
std::unique_ptr<CStationCatalog> ChannelsOf(const CStationCatalog &source) {
    std::unique_ptr<CStationCatalog> copy = EmptyLike(source);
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

// Runs query on the worker thread, the failed attempts it hears of going to the panel, and
// gives target's reason when it did not succeed.
template <class Query>
bool RunCatalogQuery(QWidget *owner, const QString &text, CStationCatalog *target, Query query,
                     CQueryFailure *failure) {
    const QueryOutcome outcome = RunServerQuery(
        owner, text,
        [target, &query](const std::atomic<bool> *cancel, const QueryProgress &progress) {
            return query(*target, cancel, [&progress](const std::string &attempt) {
                progress(QString::fromStdString(attempt));
            });
        });
    if (outcome == QueryOutcome::Succeeded)
        return true;
    *failure = target->LastQueryFailure();
    // The flag can be raised after the work has returned, or the query may not have run.
    if (outcome == QueryOutcome::Cancelled)
        failure->cause = CQueryFailure::Cause::Cancelled;
    return false;
}

// A catalogue error box's text: the dialog's own words, then the reason when one is known.
QString WithReason(const QString &text, const CQueryFailure &failure) {
    const std::string reason = failure.Text();
    if (reason.empty())
        return text;
    return text + QStringLiteral("\n\n") + QString::fromStdString(reason);
}

} // namespace

bool CSelectDlg::QueryCatalogInBackground(CQueryFailure *failure) {
    const std::string server = g_serverName;
    const int port = g_serverPort;
    std::unique_ptr<CStationCatalog> fresh = EmptyLike(*m_catalog);
    const bool ok = RunCatalogQuery(
        this, ConnectText(server, port), fresh.get(),
        [&server, port](CStationCatalog &target, const std::atomic<bool> *cancel,
                        const QueryAttemptListener &listener) {
            return target.QueryCatalog(server, port, cancel, listener);
        },
        failure);
    if (!ok)
        return false;
    // The rows point into the old catalogue: it goes once they are gone.
    std::unique_ptr<CStationCatalog> old = std::exchange(m_catalog, std::move(fresh));
    m_channelList->DeleteAllItems();
    return true;
}

bool CSelectDlg::QueryDataSpansInBackground(CQueryFailure *failure) {
    const std::string server = g_serverName;
    const int port = g_serverPort;
    std::unique_ptr<CStationCatalog> probe = ChannelsOf(*m_catalog);
    const bool ok = RunCatalogQuery(
        this, ConnectText(server, port), probe.get(),
        [&server, port](CStationCatalog &target, const std::atomic<bool> *cancel,
                        const QueryAttemptListener &listener) {
            return target.QueryDataSpans(server, port, cancel, listener);
        },
        failure);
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
    CQueryFailure failure;
    if (QueryCatalogInBackground(&failure)) {
        CSettingsSaves saves;
        saves.Add(m_catalog->Save());
        FillStationList();
        if (m_serverList.AddHead(g_serverName)) {
            m_serverCombo->addItem(QString::fromStdString(g_serverName));
            saves.Add(m_serverList.Save());
        }
        ReportSettingsSave(this, saves);
    } else {
        ReportCatalogFailure(failure, QStringLiteral("Load Config from HALO server error"),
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
    CQueryFailure failure;
    if (QueryCatalogInBackground(&failure)) {
        const bool saved = m_catalog->Save();
        ReportSettingsSave(this, saved);
        FillStationList();
    } else {
        ReportCatalogFailure(failure,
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

void CSelectDlg::ReportCatalogFailure(const CQueryFailure &failure, const QString &text,
                                      const QString &caption) {
    if (failure.cause == CQueryFailure::Cause::Cancelled) {
        MessageBeep(0);
        return;
    }
    ErrorMessage(this, WithReason(text, failure), caption);
}

void CSelectDlg::UpdateDataSpans() {
    CQueryFailure failure;
    if (QueryDataSpansInBackground(&failure)) {
        RefreshDataSpans();
        return;
    }
    // Only a server that could not be reached is worth a box: the user has to act on it.
    if (failure.cause != CQueryFailure::Cause::Unreachable) {
        MessageBeep(0);
        return;
    }
    ErrorMessage(this,
                 QStringLiteral("Load data spans from HALO server '%1:%2' error\n\n%3")
                     .arg(QString::fromStdString(failure.server), QString::number(failure.port),
                          QString::fromStdString(failure.Text())),
                 QStringLiteral("Quaver"));
}

void CSelectDlg::OnUpdateTimes() {
    m_status->setText(ConnectText(g_serverName, g_serverPort));
    ShowStatus(true);
    UpdateDataSpans();
    m_status->setText(QString());
    ShowStatus(false);
}
