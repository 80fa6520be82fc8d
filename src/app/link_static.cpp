/*
 * Implements a label that opens a web address when clicked. The setters store a value and reapply
 * either the look or the cursor, and return the control so that calls can be chained. A left press
 * looks up the address by control number and hands it to OpenUrl, which prefers an installed hook
 * to the desktop browser.
 */
#include "app/link_static.h"

#include <QDesktopServices>
#include <QMouseEvent>

#include "platform/dialog_units.h"
#include "platform/dlg_items.h"

namespace {

std::function<bool(const QUrl &)> &UrlOpenerHook() {
    // A function-local static is constructed on first use, so the hook can be set at any point of
    // program start.
    static std::function<bool(const QUrl &)> hook;
    return hook;
}

} // namespace

QString LoadLinkAddress(int id) {
    if (id == IDS_MAKER_URL)
        return QStringLiteral("https://quaver.example.org/");
    return {};
}

void SetUrlOpenerHook(std::function<bool(const QUrl &)> hook) {
    UrlOpenerHook() = std::move(hook);
}

bool OpenUrl(const QUrl &url) {
    if (UrlOpenerHook())
        return UrlOpenerHook()(url);
    return QDesktopServices::openUrl(url);
}

CLinkStatic::CLinkStatic(const QString &text, QWidget *parent)
    : QLabel(text, parent), m_textColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_background(GetSysColor(COLOR_BTNFACE)), m_fontDesc(DialogFont(8)) {
    // Keeps QLabel from interpreting markup in the text.
    setTextFormat(Qt::PlainText);
    // Without this the background colour set in ApplyLook would not be painted.
    setAutoFillBackground(true);
    ApplyLook();
}

CLinkStatic &CLinkStatic::SetNotify(bool notify) {
    m_notify = notify;
    ApplyCursor();
    return *this;
}

CLinkStatic &CLinkStatic::SetTextColor(COLORREF color) {
    m_textColor = color;
    ApplyLook();
    return *this;
}

CLinkStatic &CLinkStatic::SetUnderline(bool underline) {
    m_fontDesc.setUnderline(underline);
    ApplyLook();
    return *this;
}

CLinkStatic &CLinkStatic::SetLinkCursor(const QCursor &cursor) {
    m_cursor = cursor;
    ApplyCursor();
    return *this;
}

void CLinkStatic::ApplyLook() {
    // Starting from the current palette keeps the colour roles not set here.
    QPalette look = palette();
    look.setColor(QPalette::WindowText, ToQColor(m_textColor));
    look.setColor(QPalette::Window, ToQColor(m_background));
    setPalette(look);
    setFont(m_fontDesc);
    if (isVisible())
        repaint();
}

void CLinkStatic::ApplyCursor() {
    // A control that reports no clicks lets the mouse through, so the dialog's cursor shows.
    if (m_notify && m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
}

void CLinkStatic::mousePressEvent(QMouseEvent *event) {
    if (m_notify && event->button() == Qt::LeftButton) {
        // Looked up at each click, so the number may be assigned after construction; a number
        // without an address opens nothing.
        const QString address = LoadLinkAddress(GetDlgCtrlID(this));
        if (!address.isEmpty())
            OpenUrl(QUrl(address));
    }
    QLabel::mousePressEvent(event);
}
