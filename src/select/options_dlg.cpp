/*
 * Lets the user edit three process-wide settings on copies. The constructor takes the copies from
 * the globals, the first showEvent puts them into the controls through UpdateData(false), and
 * accept reads them back through UpdateData(true) before it touches any global or the settings
 * file. DoDataExchange serves both directions, so a value added to the dialog needs its exchange
 * there and its store in accept.
 */
#include "select/options_dlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "controls/data_exchange.h"
#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "select/settings_report.h"

COptionsDlg::COptionsDlg(QWidget *parent, std::string settingsFile)
    : QDialog(parent), m_port(g_serverPort), m_byteOrder(g_outputByteOrder),
      m_timeFormat(static_cast<int>(g_timeFormat)), m_settingsFile(std::move(settingsFile)) {
    setWindowTitle(QStringLiteral("VEX Tap Configuration"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Must come before CreateControls, which derives its dialog units, and so every position and
    // size, from font().
    setFont(DialogFont(8));
    CreateControls();
}

void COptionsDlg::CreateControls() {
    const DialogBaseUnits units = DialogBaseUnitsOf(font());
    setFixedSize(MapDialogRect(units, 0, 0, 231, 133).size());

    // Controls in template order, which is also the tab order.
    auto *ok = Place(new QPushButton(QStringLiteral("OK"), this), units, {46, 105, 50, 14}, IDOK);
    ok->setDefault(true);
    // The validator admits digits alone and sets no range: 80 can be typed, but DDV_MinMaxInt
    // refuses it when OK is pressed.
    auto *port = Place(new QLineEdit(this), units, {130, 15, 57, 14}, IDC_PORT);
    port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port));

    m_byteOrderGroup = new QButtonGroup(this);
    const struct {
        int id;
        const char *text;
        TemplateRect rect;
    } byteOrders[] = {{IDC_LITTLE_ENDIAN, "little-endian (intel)", {14, 56, 70, 10}},
                      {IDC_BIG_ENDIAN, "big-endian (sparc)", {14, 68, 72, 10}}};
    for (int i = 0; i < 2; ++i) {
        auto *radio = Place(new QRadioButton(QString::fromLatin1(byteOrders[i].text), this), units,
                            byteOrders[i].rect, byteOrders[i].id);
        // The group id equals the stored value: 0 for little-endian, 1 for big-endian, as in
        // m_byteOrder.
        m_byteOrderGroup->addButton(radio, i);
    }

    m_formatGroup = new QButtonGroup(this);
    const TemplateRect formatRects[kTimeFormatCount] = {
        {97, 54, 113, 10}, {97, 68, 95, 10}, {97, 82, 113, 10}};
    for (int i = 0; i < kTimeFormatCount; ++i) {
        const QString text = QString::fromLatin1(TimeFormatOptionText(TimeFormatFromInt(i)));
        // Relies on the three format ids being consecutive and in TimeFormat order: i = 2 gives
        // 1028 + 2 = 1030, IDC_FORMAT_TIME_DAY_MONTH.
        auto *radio = Place(new QRadioButton(text, this), units, formatRects[i],
                            IDC_FORMAT_MONTH_DAY_YEAR + i);
        m_formatGroup->addButton(radio, i);
    }

    auto *cancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), units, {136, 105, 50, 14}, IDCANCEL);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // Frames and labels lie under the controls they surround.
    QWidget *frames[] = {
        Place(new QGroupBox(QStringLiteral("Time format"), this), units, {93, 43, 127, 56}),
        Place(new QGroupBox(QStringLiteral("Network"), this), units, {7, 7, 214, 33}),
        Place(new QLabel(QStringLiteral("HALO Server port number"), this), units, {13, 17, 90, 8}),
        Place(new QGroupBox(QStringLiteral("Output byte order"), this), units, {7, 43, 83, 56}),
    };
    for (QWidget *frame : frames) {
        frame->setFocusPolicy(Qt::NoFocus);
        // Qt stacks later siblings on top, so without this the frames, made last, would cover the
        // radio buttons and the port field and take their mouse clicks.
        frame->lower();
    }
    // The template's frames have their title on the frame line, half a line above the
    // controls they hold.
    const QString frameStyle =
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                       " margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px;"
                       " padding: 0 2px; }")
            .arg(units.y / 2);
    // Index 2 is the label, which has no frame to style; the cast below depends on the same
    // position in the array.
    for (int i : {0, 1, 3})
        frames[i]->setStyleSheet(frameStyle);
    static_cast<QLabel *>(frames[2])->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// A dialog can be shown more than once; the flag keeps a later show from overwriting what the user
// has typed.
void COptionsDlg::showEvent(QShowEvent *event) {
    // Values set between construction and showing still reach the controls.
    if (!m_initialized) {
        m_initialized = true;
        UpdateData(false);
    }
    QDialog::showEvent(event);
}

int COptionsDlg::DoModal() {
    return exec();
}

bool COptionsDlg::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

void COptionsDlg::DoDataExchange(CDataExchange *pDX) {
    DDX_Text(pDX, IDC_PORT, m_port);
    // Checks the value the line above has just read, so it has to follow that DDX_Text directly.
    DDV_MinMaxInt(pDX, m_port, kMinPort, kMaxPort);
    DDX_Radio(pDX, IDC_LITTLE_ENDIAN, m_byteOrder);
    DDX_Radio(pDX, IDC_FORMAT_MONTH_DAY_YEAR, m_timeFormat);
}

void COptionsDlg::accept() {
    if (!UpdateData(true))
        return;
    g_serverPort = m_port;
    // A group with no button marked (a value from outside it came in) keeps its value.
    if (m_byteOrder == 0 || m_byteOrder == 1)
        g_outputByteOrder = m_byteOrder;
    if (m_timeFormat >= 0 && m_timeFormat < kTimeFormatCount)
        g_timeFormat = TimeFormatFromInt(m_timeFormat);
    // Only the file name is passed, so the globals must hold the new values before this call. The
    // dialog ends with IDOK whether or not the file could be written; the values then still apply
    // to the running program.
    const bool saved = SaveOptionSettings(m_settingsFile.c_str());
    ReportSettingsSave(this, saved, m_settingsFile.c_str());
    done(IDOK);
}

void COptionsDlg::reject() {
    // QDialog's own reject would end with 0, not the IDCANCEL that DoModal promises.
    done(IDCANCEL);
}
