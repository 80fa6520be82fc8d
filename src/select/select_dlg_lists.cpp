// The selection dialog's two lists: stations (every station of the catalogue, ordered by name,
// ticked when its channels are listed) and channels (the channels of the ticked stations, by
// station and then in the order the server listed them, ticked when selected), the clicks on
// them and the buttons that tick and untick in bulk.

#include "select/select_dlg.h"

#include <cstdio>
#include <cstring>

#include <QLabel>

#include "controls/date_time_edit.h"
#include "controls/list_ctrl.h"
#include "controls/list_item_draw.h"
#include "platform/wait_cursor.h"
#include "select/settings_report.h"
#include "settings/settings.h"
#include "settings/time_format.h"

namespace {

// State image indexes: 1 shows the empty box, 2 the ticked one.
constexpr int kUnticked = 1;
constexpr int kTicked = 2;
// A double click this far left lands on the check image.
constexpr int kCheckImageRight = 15;

int TickImage(bool ticked) {
    return ticked ? kTicked : kUnticked;
}

// What a channel row stands for.
class CChannelRow : public CListItemData {
public:
    CChannelRow(CCatalogChannel *channel, CCatalogStation *station)
        : m_channel(channel), m_station(station) {}
    // The row borrows both pointers from the catalogue and frees neither. The list owns the row
    // object, so the rows have to be deleted before the catalogue they point into goes;
    // QueryCatalogInBackground keeps the old one alive until DeleteAllItems has run.
    CCatalogChannel *m_channel;
    CCatalogStation *m_station;
};

// The cast is unchecked and holds because ShowStationChannels gives each channel row a
// CChannelRow. An item out of range gives null.
const CChannelRow *RowOf(const CListCtrl &list, int item) {
    return static_cast<const CChannelRow *>(list.GetItemData(item));
}

// A span of 0 means the server holds no data; one the time fields cannot show is as good as
// none, as putting it into a field would leave a time the field's own check refuses.
bool SpanKnown(double t) {
    return t > 0 && TimeFitsField(t);
}

QString SpanText(double t) {
    return SpanKnown(t) ? QString::fromLatin1(FormatTime(t, g_timeFormat)) : QString();
}

// Rows by station name (case-sensitive), then by the channel's place in its station.
int CompareRows(const CListItemData *a, const CListItemData *b) {
    // Both rows must carry data, as neither pointer is checked. Names compare as bytes, so "ABD"
    // comes before "abc". Within one station, places 2 and 5 give -3, which puts the first row
    // ahead.
    const auto *ra = static_cast<const CChannelRow *>(a);
    const auto *rb = static_cast<const CChannelRow *>(b);
    const int byName = std::strcmp(ra->m_station->m_name.c_str(), rb->m_station->m_name.c_str());
    if (byName != 0)
        return byName;
    return ra->m_channel->m_index - rb->m_channel->m_index;
}

} // namespace

void CSelectDlg::ShowStatus(bool on) {
    m_status->setVisible(on);
    m_status->setEnabled(on);
}

void CSelectDlg::ClearChannelList() {
    m_status->setText(QStringLiteral("Cleaning channels list"));
    ShowStatus(true);
    while (m_channelList->GetItemCount() > 0)
        m_channelList->DeleteItem(0);
    ShowStatus(false);
}

// Rebuilds both lists from the catalogue. The channel rows go first, because ShowStationChannels
// adds rows without looking for ones already there.
void CSelectDlg::FillStationList() {
    ClearChannelList();
    m_stationList->DeleteAllItems();
    for (const auto &[name, station] : m_catalog->Stations()) {
        // The station list sorts names itself, so the tick goes to the row InsertItem returns,
        // which need not be the last.
        const int row =
            m_stationList->InsertItem(m_stationList->GetItemCount(), QString::fromStdString(name));
        if (station->m_selected)
            ShowStationChannels(name);
        m_stationList->SetStateImage(row, TickImage(station->m_selected));
    }
    // Measured after the last insertion, since ClientWidth leaves room for the scroll bar
    // according to the number of rows.
    m_stationList->SetColumnWidth(0, m_stationList->ClientWidth() - 2);
}

void CSelectDlg::SetSpanCells(int row, const CCatalogChannel &channel) {
    m_channelList->SetItemText(row, kColBegin, SpanText(channel.m_dataBegin));
    m_channelList->SetItemText(row, kColEnd, SpanText(channel.m_dataEnd));
}

void CSelectDlg::ShowStationChannels(const std::string &name) {
    CCatalogStation *station = m_catalog->FindStation(name);
    if (station == nullptr)
        return;
    // New rows go in at the top, from row 0 on, and the unsorted channel list leaves them there,
    // so row stays valid for all the cells below. The sort moves rows to their station's place, so
    // it must follow the last cell.
    int i = 0;
    for (CCatalogChannel *channel : station->ChannelsInOrder()) {
        const int row = m_channelList->InsertItem(i++, QString::fromStdString(name),
                                                  std::make_unique<CChannelRow>(channel, station));
        m_channelList->SetItemText(row, kColChannel, QString::fromStdString(channel->m_code));
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.3f", channel->m_samplesPerSecond);
        m_channelList->SetItemText(row, kColRate, QString::fromLatin1(rate));
        m_channelList->SetItemText(row, kColLocation, QString::fromStdString(channel->m_location));
        m_channelList->SetStateImage(row, TickImage(channel->m_selected != 0));
        SetSpanCells(row, *channel);
    }
    m_channelList->SortItems(CompareRows);
}

// Rows are matched by the station they point to: a name that differs only in case belongs to
// another station, whose rows stay.
void CSelectDlg::HideStationChannels(const std::string &name) {
    // The row number advances only past rows that stay, since a deletion moves the next row into
    // the same number. With rows A, A, B and name A, row 0 is deleted twice, then B is passed and
    // the loop ends at 1.
    int row = 0;
    while (row < m_channelList->GetItemCount()) {
        const CChannelRow *record = RowOf(*m_channelList, row);
        if (record != nullptr && record->m_station->m_name == name)
            m_channelList->DeleteItem(row);
        else
            ++row;
    }
}

// A span query stores its result in the same channel objects the rows point to, so rewriting two
// cells is enough and no row needs rebuilding.
void CSelectDlg::RefreshDataSpans() {
    for (int row = 0; row < m_channelList->GetItemCount(); ++row)
        if (const CChannelRow *record = RowOf(*m_channelList, row))
            SetSpanCells(row, *record->m_channel);
}

void CSelectDlg::RefreshChannelChecks() {
    for (int row = 0; row < m_channelList->GetItemCount(); ++row)
        if (const CChannelRow *record = RowOf(*m_channelList, row))
            m_channelList->SetStateImage(row, TickImage(record->m_channel->m_selected == 1));
}

// Toggles a station when its check image is clicked. Its flag, its image and its channel rows
// change together. The channels keep their own ticks while hidden, so ticking the station again
// brings them back as they were.
void CSelectDlg::OnStationClick(QPoint point) {
    unsigned flags = 0;
    const int row = m_stationList->HitTest(point, &flags);
    if (row < 0 || !(flags & LVHT_ONITEMSTATEICON))
        return;
    const std::string name = m_stationList->GetItemText(row, 0).toStdString();
    CCatalogStation *station = m_catalog->FindStation(name);
    if (station == nullptr)
        return;
    if (station->m_selected) {
        station->m_selected = false;
        m_stationList->SetStateImage(row, kUnticked);
        HideStationChannels(name);
    } else {
        station->m_selected = true;
        m_stationList->SetStateImage(row, kTicked);
        ShowStationChannels(name);
    }
}

// The first test uses the visible position and HitTest the scrolled one, so a click counts only
// where the check image is on screen. Scrolled right by 50, a click at 5 is tested at 55 and, with
// images 16 wide, falls on the text. Without an image list nothing can be toggled.
void CSelectDlg::OnChannelClick(QPoint point) {
    const CImageList *images = m_channelList->GetImageList();
    const int imageWidth = images != nullptr ? images->Width() : 0;
    if (point.x() > imageWidth)
        return;
    unsigned flags = 0;
    const int row = m_channelList->HitTest(point, &flags);
    if (row < 0 || !(flags & LVHT_ONITEMSTATEICON))
        return;
    const CChannelRow *record = RowOf(*m_channelList, row);
    if (record == nullptr)
        return;
    // Counted before the flag changes, so the new count is one more or one less. Going from 0 to 1
    // or from 1 to 0 repaints the station list; 3 to 2 does not.
    const int before = record->m_station->CountSelectedChannels();
    int after;
    if (m_channelList->GetStateImage(row) == kUnticked) {
        record->m_channel->m_selected = 1;
        m_channelList->SetStateImage(row, kTicked);
        after = before + 1;
    } else {
        record->m_channel->m_selected = 0;
        m_channelList->SetStateImage(row, kUnticked);
        after = before - 1;
    }
    // The station's name is bold while it holds a ticked channel.
    if (before == 0 || after == 0)
        m_stationList->viewport()->update();
}

void CSelectDlg::OnChannelDoubleClick(QPoint point) {
    if (point.x() <= kCheckImageRight)
        return;
    const int row = m_channelList->HitTest(point);
    if (row < 0)
        return;
    const std::string code = m_channelList->GetItemText(row, kColChannel).toStdString();
    const std::string name = m_channelList->GetItemText(row, kColStation).toStdString();
    const std::string location = m_channelList->GetItemText(row, kColLocation).toStdString();
    const CCatalogStation *station = m_catalog->FindStation(name);
    if (station == nullptr)
        return;
    const CCatalogChannel *channel = station->FindChannel(code + "." + location);
    if (channel == nullptr)
        return;
    if (SpanKnown(channel->m_dataBegin))
        ShowFieldTime(*m_startField, channel->m_dataBegin);
    if (SpanKnown(channel->m_dataEnd))
        ShowFieldTime(*m_endField, channel->m_dataEnd);
}

// Unticks the channels of unlisted stations too, while the stations stay ticked. The flags change
// first, as the refreshed images are taken from them.
void CSelectDlg::OnClear() {
    CWaitCursor wait;
    for (const auto &[name, station] : m_catalog->Stations())
        for (const auto &[key, channel] : station->Channels())
            channel->m_selected = 0;
    RefreshChannelChecks();
    const bool saved = m_catalog->Save();
    ReportSettingsSave(this, saved);
    // No station holds a ticked channel any more: none is bold.
    m_stationList->viewport()->update();
}

void CSelectDlg::OnSelectAll() {
    CWaitCursor wait;
    // The rows of stations already ticked must go first, since every station's channels are added
    // anew below.
    m_channelList->DeleteAllItems();
    for (int row = 0; row < m_stationList->GetItemCount(); ++row) {
        const std::string name = m_stationList->GetItemText(row, 0).toStdString();
        CCatalogStation *station = m_catalog->FindStation(name);
        if (station == nullptr)
            continue;
        station->m_selected = true;
        m_stationList->SetStateImage(row, kTicked);
        ShowStationChannels(name);
    }
}

// The channels' own flags are left alone, so names of stations with ticked channels stay bold and
// Catalog() still holds those ticks.
void CSelectDlg::OnUnselectAll() {
    CWaitCursor wait;
    for (int row = 0; row < m_stationList->GetItemCount(); ++row) {
        const std::string name = m_stationList->GetItemText(row, 0).toStdString();
        CCatalogStation *station = m_catalog->FindStation(name);
        if (station == nullptr)
            continue;
        station->m_selected = false;
        m_stationList->SetStateImage(row, kUnticked);
        HideStationChannels(name);
    }
}

void CSelectDlg::DrawStationRow(const ListDrawRequest &request) {
    const std::string name = m_stationList->GetItemText(request.item, 0).toStdString();
    const CCatalogStation *station = m_catalog->FindStation(name);
    // Worked out anew at each painting, so code that changes channel ticks only has to repaint the
    // viewport.
    const bool bold = station != nullptr && station->CountSelectedChannels() > 0;
    DrawListItem(*m_stationList, request, 1, bold);
}

void CSelectDlg::DrawChannelRow(const ListDrawRequest &request) {
    DrawListItem(*m_channelList, request, kChannelColumns, false);
}
