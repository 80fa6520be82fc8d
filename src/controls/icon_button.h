#pragma once
// CIconButton: a push button that draws itself with an icon left of its caption. A flat button
// shows no border until the mouse is over it; then it shows a thin raised border, a lighter
// background and the "over" text colour, and a sunken border while pressed. It has its own
// cursor and tooltip, and a double click counts as two clicks.
//
// The selection dialog puts one over each of its push buttons (SubclassDlgItem): the button
// takes the place, caption, number and default state of the dialog's button, and a click on it
// clicks the dialog's button, so handlers connected to either run.

#include <QCursor>
#include <QIcon>
#include <QPushButton>

#include "platform/gdi_types.h"

/// color with step added to each of its red, green and blue bytes, each stopping at 255 (a
/// light button face must not carry into its neighbour and turn dark). The "over" background
/// of the dialog's buttons is the button face lightened by 20.
constexpr COLORREF LightenColor(COLORREF color, int step) {
    const auto up = [step](int byte) { return byte + step > 255 ? 255 : byte + step; };
    return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}
inline constexpr int kOverBackgroundStep = 20;

class CIconButton : public QPushButton {
public:
    /// A button with the system's button colours, not flat, with no icon and no cursor.
    explicit CIconButton(QWidget *parent = nullptr);

    /// Takes the place of button number id of dialog: its parent, geometry, caption, font,
    /// enabled and visible state, tab position, number and default state; the dialog's button
    /// is hidden and clicked whenever this one is. False when the dialog has no such button.
    bool SubclassDlgItem(int id, QWidget *dialog);

    /// Sets the text of the tooltip shown while the mouse rests on the button.
    void SetTooltipText(const QString &text);
    /// Background and text colours while the mouse is over the button or it is pressed.
    void SetActiveBgColor(COLORREF color);
    void SetActiveFgColor(COLORREF color);
    /// Background and text colours otherwise.
    void SetInactiveBgColor(COLORREF color);
    void SetInactiveFgColor(COLORREF color);
    /// The cursor shown over the button, from cursor resource id; false, keeping the cursor,
    /// when there is no such resource.
    bool SetBtnCursor(int id);
    /// A flat button has no border unless the mouse is over it.
    void SetFlat(bool flat);
    /// The icons of icon resources iconOver (mouse over or pressed) and iconNormal; the icon
    /// size is the normal icon's. False, leaving the icons unchanged, when a resource is
    /// missing.
    bool SetIcon(int iconOver, int iconNormal);
    /// The same with icons given directly, of size width x height.
    void SetIcon(const QIcon &over, const QIcon &normal, int width, int height);

    /// Sets the button up as the selection dialog's buttons are: attached to button id of
    /// dialog, with tooltip, a lighter background and red text under the mouse, the hand
    /// cursor, flat, icon iconId in both states and navy text. False when the dialog has no
    /// such button or the icon is missing.
    bool SetUpDialogButton(QWidget *dialog, int id, const QString &tooltip, int iconId);

    bool IsFlat() const { return m_flat; }
    bool IsMouseOver() const { return m_mouseOver; }
    bool WasDefault() const { return m_default; }
    COLORREF ActiveBgColor() const { return m_bgOver; }
    COLORREF ActiveFgColor() const { return m_textOver; }
    COLORREF InactiveBgColor() const { return m_bgNormal; }
    COLORREF InactiveFgColor() const { return m_textNormal; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void TrackMouse(bool inside, Qt::MouseButtons buttons);
    void SetMouseOver(bool over);

    bool m_flat = false;
    bool m_mouseOver = false;
    bool m_borderWhenOver = true;
    bool m_focusFrameWhenFlat = false;
    bool m_showText = true;
    bool m_default = false;
    QIcon m_iconOver;
    QIcon m_iconNormal;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    COLORREF m_bgNormal;
    COLORREF m_textNormal;
    COLORREF m_bgOver;
    COLORREF m_textOver;
};
