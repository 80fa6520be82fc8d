/*
 * Builds a fixed-size modal dialog whose control positions are given in dialog units and turned
 * into pixels through the font's base units. The constructor sets the font, creates the controls
 * and then styles the link, and each of these steps relies on the one before. DoModal runs the
 * event loop until accept or reject ends it with a result code.
 */
#include "app/about_box.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/link_static.h"
#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "resources/ui_resources.h"

QImage LoadProgramIcon() {
    InitQuaverResources();
    return QImage(QStringLiteral(":/icon/quaver.xpm"));
}

CAboutBox::CAboutBox(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Quaver"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Must come before CreateControls, which measures its dialog units from font().
    setFont(DialogFont(8));
    CreateControls();
    OnInitDialog();
}

void CAboutBox::CreateControls() {
    const DialogBaseUnits units = DialogBaseUnitsOf(font());
    setFixedSize(MapDialogRect(units, 0, 0, 343, 84).size());

    auto *ok = Place(new QPushButton(QStringLiteral("OK"), this), units, {304, 7, 32, 14}, IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });

    auto *icon = Place(new QLabel(this), units, {11, 17, 20, 20});
    const QImage picture = LoadProgramIcon();
    // A null image leaves the label empty but in place, so the box still opens without its icon.
    if (!picture.isNull())
        icon->setPixmap(QPixmap::fromImage(
            picture.scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto *name =
        Place(new QLabel(QStringLiteral("Quaver Version 0.9.1"), this), units, {42, 13, 255, 31});
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    name->setWordWrap(true);
    m_link = Place(new CLinkStatic(QStringLiteral("quaver.example.org"), this), units,
                   {41, 58, 186, 18}, IDC_LINK);
    m_link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ok->setFocus();
}

void CAboutBox::OnInitDialog() {
    // The pointing hand is the cursor every other link on the desktop shows.
    const QCursor hand(Qt::PointingHandCursor);
    m_link->SetNotify(true).SetTextColor(RGB(0, 0, 255)).SetUnderline(true).SetLinkCursor(hand);
}

int CAboutBox::DoModal() {
    return exec();
}

void CAboutBox::accept() {
    // Ends exec() with IDOK rather than QDialog's own Accepted code, so DoModal can return it
    // unchanged.
    done(IDOK);
}

void CAboutBox::reject() {
    // QDialog routes Esc and the close box here.
    done(IDCANCEL);
}
