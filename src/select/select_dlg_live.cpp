// The selection dialog's "Live" box and its span: placed in the empty frame below the buttons,
// greying the interval fields while ticked, read from and kept in quaver.ini, and the interval
// that View data hands the caller for live data.

#include "select/select_dlg.h"

#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "controls/date_time_edit.h"
#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "settings/live_span.h"
#include "settings/settings.h"
#include "util/time.h"
#include "vex/request.h"

void CSelectDlg::CreateLiveControls() {
    const DialogBaseUnits units = DialogBaseUnitsOf(font());
    m_liveBox =
        Place(new QCheckBox(QStringLiteral("Live"), this), units, {386, 193, 30, 10}, IDC_LIVE);
    m_liveSpan = new QComboBox(this);
    m_liveSpan->setEditable(true);
    m_liveSpan->setInsertPolicy(QComboBox::NoInsert);
    m_liveSpan->setCompleter(nullptr);
    for (const int seconds : LiveSpanChoices())
        m_liveSpan->addItem(QString::fromStdString(FormatLiveSpan(seconds)));
    m_liveSpan->setToolTip(QStringLiteral("How far back from now: 1 min to 24 h"));
    SetDlgCtrlID(m_liveSpan, IDC_LIVE_SPAN);
    const QRect rect = MapDialogRect(units, 418, 191, 62, 14);
    m_liveSpan->setGeometry(rect.x(), rect.y(), rect.width(),
                            std::max(rect.height(), m_liveSpan->sizeHint().height()));
    m_liveSpan->setEnabled(false);
    connect(m_liveBox, &QCheckBox::toggled, this, &CSelectDlg::OnLiveToggled);
}

bool CSelectDlg::IsLive() const {
    return m_liveBox->isChecked();
}

void CSelectDlg::OnLiveToggled(bool live) {
    m_startField->setEnabled(!live);
    m_endField->setEnabled(!live);
    m_liveSpan->setEnabled(live);
}

void CSelectDlg::LoadLive() {
    const LiveSettings settings = LoadLiveSettings();
    m_liveSpanSeconds = settings.spanSeconds;
    m_liveSpan->setEditText(QString::fromStdString(FormatLiveSpan(m_liveSpanSeconds)));
    m_liveBox->setChecked(settings.live);
    OnLiveToggled(settings.live);
}

// A span that does not read is not saved: the file keeps the last good one.
bool CSelectDlg::SaveLive() {
    int seconds = 0;
    std::string error;
    if (ParseLiveSpan(m_liveSpan->currentText().toStdString(), &seconds, &error))
        m_liveSpanSeconds = seconds;
    return SaveLiveSettings({IsLive(), m_liveSpanSeconds});
}

bool CSelectDlg::TakeLiveInterval() {
    int seconds = 0;
    std::string error;
    if (!ParseLiveSpan(m_liveSpan->currentText().toStdString(), &seconds, &error)) {
        ErrorMessage(this, QString::fromStdString(error), QStringLiteral("Quaver"));
        m_liveSpan->setFocus();
        m_liveSpan->lineEdit()->selectAll();
        return false;
    }
    m_begin = utilWallClock() - seconds;
    m_end = VEX_TIME_FOREVER;
    return true;
}
