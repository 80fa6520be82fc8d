// The selection dialog's life: construction, opening, the data exchange with its fields, the
// default button, and the three ways out (View data, Exit, Options and back).

#include "select/select_dlg.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "controls/date_time_edit.h"
#include "controls/icon_button.h"
#include "controls/list_ctrl.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "resources/ui_resources.h"
#include "select/options_dlg.h"
#include "select/settings_report.h"
#include "settings/column_widths.h"
#include "settings/settings.h"
#include "settings/time_format.h"

namespace {

// The default widths of the channel list's columns, as fractions of its client width.
constexpr double kColumnShare[kChannelColumns] = {0.1, 0.1, 0.1, 0.1, 0.325, 0.325};
// Indexed by the same column number as kColumnShare: column 4 is "Tbeg" with a share of 0.325.
// Both arrays must change together.
const char *const kColumnHeading[kChannelColumns] = {"Station",    "Channels", "Loc.code",
                                                     "Samp./sec.", "Tbeg",     "Tend"};

} // namespace

// Loads the catalogue and wires the controls, but fills nothing in: settings, columns and rows
// wait for OnInitDialog at the first show.
CSelectDlg::CSelectDlg(QWidget *parent)
    : QDialog(parent), m_catalog(std::make_unique<CStationCatalog>(kSettingsFile)) {
    setModal(true);
    m_icon = LoadIconResource(IDI_VIEW_DATA);
    setWindowIcon(m_icon);
    CreateControls();
    CreateLiveControls();
    // Feeds the focus events of the server box to eventFilter, which switches the default button.
    m_serverCombo->installEventFilter(this);

    connect(GetDlgItemAs<QPushButton>(this, IDC_VIEW_DATA), &QPushButton::clicked, this,
            &CSelectDlg::OnViewData);
    connect(GetDlgItemAs<QPushButton>(this, IDC_EXIT), &QPushButton::clicked, this,
            &CSelectDlg::OnExit);
    connect(GetDlgItemAs<QPushButton>(this, IDC_QUERY_SERVER), &QPushButton::clicked, this,
            &CSelectDlg::OnQueryServer);
    connect(GetDlgItemAs<QPushButton>(this, IDC_OPTIONS), &QPushButton::clicked, this,
            &CSelectDlg::OnOptions);
    connect(GetDlgItemAs<QPushButton>(this, IDC_CLEAR), &QPushButton::clicked, this,
            &CSelectDlg::OnClear);
    connect(GetDlgItemAs<QPushButton>(this, IDC_UPDATE_TIMES), &QPushButton::clicked, this,
            &CSelectDlg::OnUpdateTimes);
    connect(GetDlgItemAs<QPushButton>(this, IDC_SELECT_ALL), &QPushButton::clicked, this,
            &CSelectDlg::OnSelectAll);
    connect(GetDlgItemAs<QPushButton>(this, IDC_UNSELECT_ALL), &QPushButton::clicked, this,
            &CSelectDlg::OnUnselectAll);
    // A name typed or pasted that matches a listed server must not count as a choice from the
    // list (which queries at once): only the list itself chooses.
    disconnect(m_serverCombo->lineEdit(), &QLineEdit::editingFinished, m_serverCombo, nullptr);
    // Qt emits activated and textEdited for user actions only, so the clear, addItem and
    // setEditText calls of FillServerCombo trigger neither handler.
    connect(m_serverCombo, &QComboBox::activated, this, &CSelectDlg::OnServerChosen);
    connect(m_serverCombo->lineEdit(), &QLineEdit::textEdited, this, &CSelectDlg::OnServerEdited);
    connect(m_stationList, &CListCtrl::Clicked, this,
            [this](QPoint point, bool) { OnStationClick(point); });
    connect(m_channelList, &CListCtrl::Clicked, this,
            [this](QPoint point, bool) { OnChannelClick(point); });
    connect(m_channelList, &CListCtrl::DoubleClicked, this, &CSelectDlg::OnChannelDoubleClick);
    m_stationList->SetDrawHandler([this](const ListDrawRequest &r) { DrawStationRow(r); });
    m_channelList->SetDrawHandler([this](const ListDrawRequest &r) { DrawChannelRow(r); });
}

// The lists go before the catalogue their rows point into.
CSelectDlg::~CSelectDlg() {
    // Members are destroyed before the base class deletes the child widgets, so without this the
    // lists would outlive m_catalog with rows pointing at freed stations and channels.
    m_channelList->DeleteAllItems();
    m_stationList->DeleteAllItems();
}

void CSelectDlg::LoadConfig() {
    LoadConfigSettings();
}

void CSelectDlg::LoadTimes() {
    LoadTimeSettings(&m_begin, &m_end);
}

bool CSelectDlg::SaveTimes() {
    return SaveTimeSettings(m_begin, m_end);
}

// Gives -1 when the field holds no readable time, like GetEndTime; callers must test for it or
// clamp it.
double CSelectDlg::GetStartTime() const {
    return FieldTime(*m_startField);
}

double CSelectDlg::GetEndTime() const {
    return FieldTime(*m_endField);
}

// Redisplays both fields from m_begin and m_end, not from their own contents, so the members must
// be current before the call: OnInitDialog runs LoadTimes first, and OnOptions copies the fields.
void CSelectDlg::ApplyTimeFormat() {
    m_formatLabelText = QString::fromLatin1(TimeFormatLabel(g_timeFormat));
    m_formatLabel->setText(m_formatLabelText);
    m_startField->SetFormat(g_timeFormat);
    m_endField->SetFormat(g_timeFormat);
    ShowFieldTime(*m_startField, m_begin);
    ShowFieldTime(*m_endField, m_end);
}

void CSelectDlg::FillServerCombo() {
    m_serverCombo->clear();
    m_serverList.Load();
    for (int i = 0; i < CServerList::kSlots; ++i)
        if (!m_serverList.Slot(i).empty())
            m_serverCombo->addItem(QString::fromStdString(m_serverList.Slot(i)));
    // Comes last because adding the first item to an empty combo box selects it and changes the
    // edit text. The name is shown even if it is not in the list.
    m_serverCombo->setEditText(QString::fromStdString(g_serverName));
}

// Attempts every save even after one has failed and reports them together, then closes with result
// in any case. SaveTimes writes m_begin and m_end as they stand, so typed times must have been
// copied there beforehand.
void CSelectDlg::SaveAndClose(int result) {
    CSettingsSaves saves;
    saves.Add(SaveTimes());
    saves.Add(SaveLive());
    saves.Add(m_catalog->Save());
    // SaveServerSetting takes no argument, so the global has to be set before it runs.
    g_serverName = m_serverCombo->currentText().toStdString();
    saves.Add(SaveServerSetting());
    saves.Add(SaveColumnWidths(ColumnWidths(), kColumnsSection, kColumnsKey));
    ReportSettingsSave(this, saves);
    done(result);
}

// Unlike the usual data exchange this does not move the times: false restores the format label
// alone, true checks the fields. Reading them into m_begin and m_end is left to the callers.
bool CSelectDlg::UpdateData(bool save) {
    if (!save) {
        m_formatLabel->setText(m_formatLabelText);
        return true;
    }
    m_formatLabelText = m_formatLabel->text();
    // Greyed while Live is ticked: nothing the user could correct there.
    if (IsLive())
        return true;
    // The && stops at the first refused field, so the end time is not checked until the start time
    // passes.
    return DDX_DateTimeEdit(this, IDC_START_TIME, *m_startField) &&
           DDX_DateTimeEdit(this, IDC_END_TIME, *m_endField);
}

// Once the icon buttons are in place, the dialog's own buttons are hidden behind them: the
// default is the one on the screen.
QPushButton *CSelectDlg::DlgButton(int id) const {
    QPushButton *found = nullptr;
    // The first match is kept until a later one that is not hidden replaces it. If all matches are
    // hidden the first is returned, and null if no button has the id.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (GetDlgCtrlID(button) == id && (found == nullptr || !button->isHidden()))
            found = button;
    return found;
}

void CSelectDlg::SetDefID(int id) {
    if (QPushButton *button = DlgButton(id))
        button->setDefault(true);
}

void CSelectDlg::showEvent(QShowEvent *event) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. The flag keeps a second show from inserting the columns and icon buttons again.
    if (!m_initialized && !event->spontaneous()) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// The order matters: times are loaded before ApplyTimeFormat shows them, columns exist before
// their stored widths are set, and the icon buttons are made before DlgButton looks for the one to
// focus.
void CSelectDlg::OnInitDialog() {
    UpdateData(false);
    LoadConfig();
    LoadTimes();
    LoadLive();
    m_stationList->InsertColumn(0, QStringLiteral("Station"), m_stationList->ClientWidth());
    const int clientWidth = m_channelList->ClientWidth();
    // A client width of 600 gives four columns of 60 and two of 195, 630 in all, so the default
    // columns are slightly wider than the list.
    for (int c = 0; c < kChannelColumns; ++c)
        m_channelList->InsertColumn(c, QString::fromLatin1(kColumnHeading[c]),
                                    int(clientWidth * kColumnShare[c]));
    FillStationList();
    LoadCheckImages();
    m_channelList->SetImageList(&m_checkImages);
    m_stationList->SetImageList(&m_checkImages);
    ApplyTimeFormat();
    FillServerCombo();
    CreateIconButtons();
    const std::vector<int> widths = LoadColumnWidths(kChannelColumns, kColumnsSection, kColumnsKey);
    // An entry of 0 or less leaves the default width from above in place. The loop needs an entry
    // for each of the kChannelColumns columns.
    for (int c = 0; c < kChannelColumns; ++c)
        if (widths[size_t(c)] > 0)
            m_channelList->SetColumnWidth(c, widths[size_t(c)]);
    if (QPushButton *first = DlgButton(IDC_VIEW_DATA))
        first->setFocus();
    // The span query waits until the dialog is on the screen, so that it can show its progress
    // and be cancelled.
    QTimer::singleShot(0, this, &CSelectDlg::RunOpeningQuery);
}

void CSelectDlg::RunOpeningQuery() {
    UpdateDataSpans();
    // Set once the opening query has returned, whatever its outcome: no result is looked at.
    m_ready = true;
}

std::vector<int> CSelectDlg::ColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < kChannelColumns; ++c)
        widths.push_back(m_channelList->GetColumnWidth(c));
    return widths;
}

void CSelectDlg::FocusField(CDateTimeEdit *field) {
    field->setFocus();
}

// Closes the dialog with IDOK only when a channel is selected and the interval is usable; every
// refusal returns with the dialog still open.
void CSelectDlg::OnViewData() {
    if (!UpdateData(true))
        return;
    if (m_catalog->CountSelectedChannels() < 1) {
        ErrorMessage(this, QStringLiteral("No channel selected"), QStringLiteral("Quaver"));
        return;
    }
    // With Live ticked the greyed time fields are never read here; TakeLiveInterval decides alone
    // whether the dialog may close.
    if (IsLive()) {
        if (TakeLiveInterval())
            SaveAndClose(IDOK);
        return;
    }
    m_begin = GetStartTime();
    m_end = GetEndTime();
    // FieldTime reports an unreadable field as -1, which this test and the next one catch.
    if (m_begin < 0) {
        ErrorMessage(this, QStringLiteral("Wrong time interval"), QStringLiteral("Quaver"));
        FocusField(m_startField);
        return;
    }
    if (m_end < 0) {
        ErrorMessage(this, QStringLiteral("Wrong time interval"), QStringLiteral("Quaver"));
        FocusField(m_endField);
        return;
    }
    // Equal times are refused as well: a start and an end of 1000 would leave an empty interval.
    if (m_end <= m_begin) {
        ErrorMessage(this, QStringLiteral("Wrong time interval"), QStringLiteral("Zuda Dav"));
        FocusField(m_startField);
        return;
    }
    SaveAndClose(IDOK);
}

// Saves everything as OnViewData does but closes with 0 instead of IDOK, and needs neither a
// selected channel nor an ordered interval. A time field that UpdateData refuses still keeps the
// dialog open.
void CSelectDlg::OnExit() {
    CWaitCursor wait;
    if (!UpdateData(true))
        return;
    ClearChannelList();
    // Turns the -1 of an unreadable field into 0, so that a negative time is not saved.
    m_begin = std::max(GetStartTime(), 0.0);
    m_end = std::max(GetEndTime(), 0.0);
    SaveAndClose(0);
}

// Esc and the close box arrive here through QDialog, so they save the settings just as the Exit
// button does.
void CSelectDlg::reject() {
    OnExit();
}

void CSelectDlg::OnOptions() {
    if (!UpdateData(true))
        return;
    // Keeps what the user has typed: ApplyTimeFormat rewrites both fields from these members in
    // the new format and would otherwise bring back older times.
    m_end = GetEndTime();
    m_begin = GetStartTime();
    COptionsDlg options(this);
    if (options.DoModal() == IDOK)
        ApplyTimeFormat();
}

// Enter in the server box asks the server for its catalogue; elsewhere it views the data.
bool CSelectDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_serverCombo) {
        // The combo box is the focus proxy of its line edit, so watching the box itself is enough.
        // The event is passed on afterwards, leaving the box's own focus handling intact.
        if (event->type() == QEvent::FocusIn)
            SetDefID(IDC_QUERY_SERVER);
        else if (event->type() == QEvent::FocusOut)
            SetDefID(IDC_VIEW_DATA);
    }
    return QDialog::eventFilter(watched, event);
}

double CSelectDlg::FieldTime(const CDateTimeEdit &field) {
    double t = -1.0;
    return field.GetTime(&t) ? t : -1.0;
}

void CSelectDlg::ShowFieldTime(CDateTimeEdit &field, double t) {
    field.SetTime(t);
}

void CSelectDlg::LoadCheckImages() {
    m_checkImages.Create(16, 16);
    m_checkImages.Add(LoadBitmapResource(kCheckImagesResource), RGB(255, 0, 0));
}

// Makes one icon button for each dialog button, under the same id, which is why DlgButton may find
// two matches. The dialog owns them as their Qt parent; m_iconButtons only keeps pointers.
void CSelectDlg::CreateIconButtons() {
    struct ButtonLook {
        int id;
        const char *tooltip;
        int icon;
    };
    static const ButtonLook kButtons[] = {
        {IDC_VIEW_DATA, "Get Data", IDI_VIEW_DATA},
        {IDC_EXIT, "Exit", IDI_EXIT},
        {IDC_OPTIONS, "Options", IDI_OPTIONS},
        {IDC_QUERY_SERVER, "Query server", IDI_QUERY_SERVER},
        {IDC_UPDATE_TIMES, "Update times", IDI_UPDATE_TIMES},
        {IDC_CLEAR, "Clear", IDI_CLEAR},
        {IDC_SELECT_ALL, "Select all", IDI_SELECT_ALL},
        {IDC_UNSELECT_ALL, "Unselect all", IDI_UNSELECT_ALL},
    };
    for (const ButtonLook &look : kButtons) {
        auto *button = new CIconButton(this);
        button->SetUpDialogButton(this, look.id, QString::fromLatin1(look.tooltip), look.icon);
        m_iconButtons.push_back(button);
    }
}
