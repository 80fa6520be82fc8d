#pragma once
// CLinkStatic: a static text made to behave like a hyperlink: coloured, underlined, a cursor of
// its own over it, and a left click opens the web address held in the string resource with the
// control's own number, in the user's browser. The dialog owning it stays open.
//
// Like a plain static text it reports no clicks until SetNotify(true); until then the mouse
// passes through to the dialog, which also keeps its own cursor. Opening an address goes through
// OpenUrl, which tests redirect with SetUrlOpenerHook.

#include <functional>
#include <optional>

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QUrl>

#include "platform/gdi_types.h"

/// String resource 1010: the maker's web address, which the about box's link opens.
inline constexpr int IDS_MAKER_URL = 1010;

/// The web address in string resource id; empty for a number that holds none.
QString LoadLinkAddress(int id);

/// Replaces the opening of web addresses (tests, scripted runs): with a hook set, OpenUrl calls
/// it instead of the desktop's browser. An empty function removes it.
void SetUrlOpenerHook(std::function<bool(const QUrl &)> hook);
/// Opens url with the hook, or in the user's browser. False when it could not be opened.
bool OpenUrl(const QUrl &url);

class CLinkStatic : public QLabel {
public:
    /// A static text over parent in the dialog font, in the window-text colour on the
    /// button-face colour, not underlined, reporting no clicks, with no cursor of its own.
    explicit CLinkStatic(const QString &text = QString(), QWidget *parent = nullptr);

    /// Whether the control reports clicks (and shows its cursor). Returns the control.
    CLinkStatic &SetNotify(bool notify);
    /// Sets the text colour and repaints at once. Returns the control.
    CLinkStatic &SetTextColor(COLORREF color);
    /// Underlines the text or not, and repaints at once. Returns the control.
    CLinkStatic &SetUnderline(bool underline);
    /// The cursor shown while the mouse is over the control. Returns the control.
    CLinkStatic &SetLinkCursor(const QCursor &cursor);

    bool Notifies() const { return m_notify; }
    COLORREF TextColor() const { return m_textColor; }
    /// The cursor set with SetLinkCursor, if any.
    const std::optional<QCursor> &LinkCursor() const { return m_cursor; }

protected:
    /// A left click on a notifying control opens the address of string resource number (the
    /// control's number), then the click goes on as usual.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void ApplyLook();
    void ApplyCursor();

    COLORREF m_textColor;
    COLORREF m_background;
    QFont m_fontDesc;
    bool m_notify = false;
    std::optional<QCursor> m_cursor;
};
