// The controls of dialog template 140, placed in dialog units of the dialog font and created in
// template order, which is also the order the Tab key follows.

#include "select/select_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/date_time_edit.h"
#include "controls/list_ctrl.h"
#include "platform/dialog_units.h"
#include "platform/dlg_items.h"

namespace {

QPushButton *AddButton(QWidget *dialog, const DialogBaseUnits &units, int id, const char *text,
                       TemplateRect p) {
    // The dialog is the button's Qt parent and deletes it, so the returned pointer serves only for
    // further set-up and must not be deleted by the caller.
    auto *button = new QPushButton(QString::fromLatin1(text), dialog);
    SetDlgCtrlID(button, id);
    PlaceDlgItem(button, units, p.x, p.y, p.cx, p.cy);
    return button;
}

// Frames and captions lie beneath the controls they surround, so that clicks reach those.
void AddGroup(QWidget *dialog, const DialogBaseUnits &units, const char *text, TemplateRect p) {
    auto *group = new QGroupBox(QString::fromLatin1(text), dialog);
    PlaceDlgItem(group, units, p.x, p.y, p.cx, p.cy);
    // Each frame drops beneath everything created so far, earlier frames included, so a group may
    // be added after the controls it surrounds.
    group->lower();
}

QLabel *AddStatic(QWidget *dialog, const DialogBaseUnits &units, int id, const char *text,
                  TemplateRect p) {
    auto *label = new QLabel(QString::fromLatin1(text), dialog);
    // Without this QLabel guesses the format, and a text that happens to look like markup would be
    // rendered instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    // Captions that share the id -1 are left without one; a label needs a real id only when it is
    // to be told apart from the others.
    if (id != -1)
        SetDlgCtrlID(label, id);
    PlaceDlgItem(label, units, p.x, p.y, p.cx, p.cy);
    return label;
}

CListCtrl *AddList(QWidget *dialog, const DialogBaseUnits &units, int id, bool sorted,
                   TemplateRect p) {
    auto *list = new CListCtrl(dialog, sorted);
    SetDlgCtrlID(list, id);
    PlaceDlgItem(list, units, p.x, p.y, p.cx, p.cy);
    return list;
}

CDateTimeEdit *AddTimeField(QWidget *dialog, const DialogBaseUnits &units, int id, TemplateRect p) {
    auto *field = new CDateTimeEdit(dialog);
    SetDlgCtrlID(field, id);
    PlaceDlgItem(field, units, p.x, p.y, p.cx, p.cy);
    return field;
}

} // namespace

void CSelectDlg::CreateControls() {
    const QFont font = DialogFont(8);
    setFont(font);
    // The units come from the same font the dialog has just been given and its children inherit,
    // so rectangles and text scale together.
    const DialogBaseUnits units = DialogBaseUnitsOf(font);
    setWindowTitle(QStringLiteral("Select channels & time for visualization"));
    // The size is fixed because the controls have absolute positions and no layout would move
    // them.
    setFixedSize(MapDialogRect(units, 0, 0, 493, 242).size());

    // As the default button it answers Enter. Moving this or any other creation call changes the
    // Tab order.
    AddButton(this, units, IDC_VIEW_DATA, "View data", {387, 128, 97, 22})->setDefault(true);
    m_stationList = AddList(this, units, IDC_STATION_LIST, true, {10, 20, 60, 130});
    m_channelList = AddList(this, units, IDC_CHANNEL_LIST, false, {77, 20, 288, 130});
    AddButton(this, units, IDC_QUERY_SERVER, "Query server", {225, 196, 67, 20});
    AddButton(this, units, IDC_OPTIONS, "Options", {434, 152, 50, 22});
    AddButton(this, units, IDC_EXIT, "Exit", {388, 152, 44, 22});
    // A group title takes a single & as a shortcut marker, so the doubled one shows as one
    // ampersand. The window title above needs no doubling.
    AddGroup(this, units, "Stations && channels", {73, 7, 304, 183});
    AddGroup(this, units, "Time interval", {378, 7, 110, 114});
    AddStatic(this, units, -1, "Start Time", {397, 37, 63, 8});
    AddStatic(this, units, -1, "End Time", {398, 70, 61, 8});
    AddButton(this, units, IDC_CLEAR, "Clear", {79, 156, 50, 30});
    m_status = AddStatic(this, units, IDC_STATUS, "", {7, 224, 480, 11});
    // The explicit hide keeps the empty line out of sight when the dialog itself is shown.
    m_status->hide();
    m_formatLabel =
        AddStatic(this, units, IDC_FORMAT_LABEL, "MM.DD.YY hour:min:sec", {397, 20, 89, 11});
    AddButton(this, units, IDC_UPDATE_TIMES, "Update times", {300, 196, 70, 20});

    m_serverCombo = new QComboBox(this);
    m_serverCombo->setEditable(true);
    // Typed text stays in the edit line: Enter does not add it to the list, and without a
    // completer no listed name is filled in over it.
    m_serverCombo->setInsertPolicy(QComboBox::NoInsert);
    m_serverCombo->setCompleter(nullptr);
    m_serverCombo->setMaxVisibleItems(10);
    SetDlgCtrlID(m_serverCombo, IDC_SERVER_COMBO);
    // The combo box bypasses PlaceDlgItem because 14 units may be too low for the current style;
    // its height grows to the size hint when that is larger.
    const QRect comboRect = MapDialogRect(units, 68, 199, 145, 14);
    m_serverCombo->setGeometry(comboRect.x(), comboRect.y(), comboRect.width(),
                               std::max(comboRect.height(), m_serverCombo->sizeHint().height()));

    AddStatic(this, units, -1, "HALO server", {16, 201, 44, 8});
    // An empty title leaves a bare frame. This one spans y 186 to 221 and so encloses the server
    // row, whose buttons run from 196 to 216.
    AddGroup(this, units, "", {7, 186, 370, 35});
    AddGroup(this, units, "", {378, 117, 110, 62});
    AddButton(this, units, IDC_SELECT_ALL, "Select all", {10, 156, 60, 14});
    AddButton(this, units, IDC_UNSELECT_ALL, "Unselect all", {10, 172, 60, 14});
    m_startField = AddTimeField(this, units, IDC_START_TIME, {388, 49, 88, 14});
    m_endField = AddTimeField(this, units, IDC_END_TIME, {388, 86, 87, 14});
    AddGroup(this, units, "Stations", {7, 7, 65, 183});
    AddGroup(this, units, "", {378, 176, 110, 45});
}
