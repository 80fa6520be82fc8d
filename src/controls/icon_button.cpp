/*
 * A push button that paints itself with an icon, a caption and separate colours for the
 * highlighted state, and that can take the place of a button already in a dialog. Mouse and focus
 * events feed TrackMouse and SetMouseOver, which keep m_mouseOver and ask for a repaint when it
 * changes; paintEvent then chooses colours, icon and border from that flag, the pressed state and
 * m_flat. Hover highlighting exists only in flat mode. SetUpDialogButton does the whole set-up in
 * one call.
 */
#include "controls/icon_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/widget_font_p.h"
#include "platform/dc.h"
#include "platform/dlg_items.h"
#include "resources/ui_resources.h"

namespace {

constexpr int kIconGap = 3; // between the left edge, the icon and the text

} // namespace

// Both colour pairs start out equal, so hovering changes no colour until a setter is called. Mouse
// tracking is needed because Qt otherwise sends move events only while a button is held.
CIconButton::CIconButton(QWidget *parent)
    : QPushButton(parent), m_bgNormal(GetSysColor(COLOR_BTNFACE)),
      m_textNormal(GetSysColor(COLOR_BTNTEXT)), m_bgOver(GetSysColor(COLOR_BTNFACE)),
      m_textOver(GetSysColor(COLOR_BTNTEXT)) {
    setMouseTracking(true);
}

// Replaces the dialog's button with this one: it copies the old button's place, text and state,
// takes over its control number and passes clicks on to it. If the control is already this object,
// only the default flag is read again. Returns false, with nothing changed, when id names no
// control or one that is not a button.
bool CIconButton::SubclassDlgItem(int id, QWidget *dialog) {
    QWidget *item = GetDlgItem(dialog, id);
    if (item == this) {
        m_default = isDefault();
        return true;
    }
    auto *old = qobject_cast<QAbstractButton *>(item);
    if (!old)
        return false;
    auto *oldPush = qobject_cast<QPushButton *>(old);
    m_default = oldPush && oldPush->isDefault();

    // setParent hides a widget, so visibility is restored only after everything else has been
    // copied.
    setParent(old->parentWidget());
    setGeometry(old->geometry());
    setText(old->text());
    setFont(old->font());
    setEnabled(old->isEnabled());
    setFocusPolicy(old->focusPolicy());
    if (oldPush)
        setAutoDefault(oldPush->autoDefault());
    setDefault(m_default);
    stackUnder(old);
    QWidget::setTabOrder(old, this);
    // isHidden rather than isVisible: in a dialog not yet shown, isVisible is false even for a
    // button that will appear with it.
    setVisible(!old->isHidden());

    old->hide();
    // The old button gives up the number first, so that id leads to one control only.
    SetDlgCtrlID(old, 0);
    SetDlgCtrlID(this, id);
    // Handlers connected to the old button keep working, because its own clicked signal is sent
    // from here. With old as the context object, the connection ends when old is destroyed.
    connect(this, &QAbstractButton::clicked, old, [old] { old->click(); });
    return true;
}

void CIconButton::SetTooltipText(const QString &text) {
    setToolTip(text);
}

void CIconButton::SetActiveBgColor(COLORREF color) {
    m_bgOver = color;
    update();
}

void CIconButton::SetActiveFgColor(COLORREF color) {
    m_textOver = color;
    update();
}

void CIconButton::SetInactiveBgColor(COLORREF color) {
    m_bgNormal = color;
    update();
}

void CIconButton::SetInactiveFgColor(COLORREF color) {
    m_textNormal = color;
    update();
}

bool CIconButton::SetBtnCursor(int id) {
    QCursor cursor;
    if (!LoadCursorResource(id, &cursor))
        return false;
    setCursor(cursor);
    return true;
}

void CIconButton::SetFlat(bool flat) {
    // TrackMouse ignores a button that is not flat, so a highlight left on here would not be
    // cleared when the mouse leaves.
    m_flat = flat;
    if (!flat)
        m_mouseOver = false;
    update();
}

// Both images are loaded before either is stored, so a missing one leaves the present icons in
// place. The size of the normal icon is used for both.
bool CIconButton::SetIcon(int iconOver, int iconNormal) {
    const QImage over = LoadIconImage(iconOver);
    const QImage normal = LoadIconImage(iconNormal);
    if (over.isNull() || normal.isNull())
        return false;
    SetIcon(QIcon(QPixmap::fromImage(over)), QIcon(QPixmap::fromImage(normal)), normal.width(),
            normal.height());
    return true;
}

void CIconButton::SetIcon(const QIcon &over, const QIcon &normal, int width, int height) {
    m_iconOver = over;
    m_iconNormal = normal;
    m_iconWidth = width;
    m_iconHeight = height;
    update();
}

// False can also mean that only the icon was missing; the button has then already replaced the old
// one and has its colours, cursor and flat style.
bool CIconButton::SetUpDialogButton(QWidget *dialog, int id, const QString &tooltip, int iconId) {
    if (!SubclassDlgItem(id, dialog))
        return false;
    SetTooltipText(tooltip);
    SetActiveBgColor(LightenColor(GetSysColor(COLOR_BTNFACE), kOverBackgroundStep));
    SetActiveFgColor(RGB(255, 0, 0));
    SetBtnCursor(IDC_HAND_POINTER);
    SetFlat(true);
    const bool icons = SetIcon(iconId, iconId);
    // Read after SetFlat(true), so the normal caption colour is dark blue.
    SetInactiveFgColor(m_flat ? RGB(0, 0, 128) : RGB(0, 0, 0));
    return icons;
}

void CIconButton::SetMouseOver(bool over) {
    // Mouse moves arrive in quick succession; without this test each one would cause a repaint.
    if (m_mouseOver == over)
        return;
    m_mouseOver = over;
    update();
}

void CIconButton::TrackMouse(bool inside, Qt::MouseButtons buttons) {
    if (!m_flat)
        return;
    if (!inside) {
        SetMouseOver(false);
        return;
    }
    // A drag that began elsewhere does not light the button, nor does a program in the
    // background.
    if (m_mouseOver || (buttons & Qt::LeftButton))
        return;
    // activeWindow is null while no window of this program is active.
    if (QApplication::activeWindow() && parentWidget())
        SetMouseOver(true);
}

void CIconButton::enterEvent(QEnterEvent *event) {
    QPushButton::enterEvent(event);
    TrackMouse(true, QApplication::mouseButtons());
}

void CIconButton::leaveEvent(QEvent *event) {
    QPushButton::leaveEvent(event);
    TrackMouse(false, Qt::NoButton);
}

void CIconButton::mouseMoveEvent(QMouseEvent *event) {
    QPushButton::mouseMoveEvent(event);
    // While the button is held the mouse stays with it, so leaving shows only here.
    TrackMouse(rect().contains(event->position().toPoint()), event->buttons());
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent *event) {
    // The second press of a double click is one more press, so the click repeats.
    mousePressEvent(event);
}

void CIconButton::focusOutEvent(QFocusEvent *event) {
    QPushButton::focusOutEvent(event);
    // The highlight goes even if the pointer is still over the button; the next move with the left
    // button up can bring it back.
    if (m_flat)
        SetMouseOver(false);
}

void CIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    CDC dc(painter);
    const CRect client = CRect::FromQRect(rect());
    CRect area = client;
    const bool pressed = isDown();
    // A button pressed from the keyboard is drawn in the highlight colours too, with no mouse over
    // it.
    const bool lit = m_mouseOver || pressed;
    const bool focused = hasFocus();

    // The black frame takes one pixel on each side, and area shrinks so that the fill and the
    // bevel stay inside it.
    if (!m_flat && (focused || m_default)) {
        dc.Draw3dRect(area, RGB(0, 0, 0), RGB(0, 0, 0));
        area.DeflateRect(1, 1);
    }
    dc.FillSolidRect(area, lit ? m_bgOver : m_bgNormal);

    if (pressed) {
        if (!m_flat)
            dc.Draw3dRect(area, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        else if (m_borderWhenOver)
            dc.Draw3dRect(area, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else if (!m_flat) {
        // The raised edge is two rings, each one pixel wide: the outer on area, the inner one
        // pixel further in.
        dc.Draw3dRect(area, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        CRect inner = area;
        inner.DeflateRect(1, 1);
        dc.Draw3dRect(inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    } else if (m_mouseOver && m_borderWhenOver) {
        dc.Draw3dRect(area, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }

    // Icon and caption move one pixel right and down while pressed, which makes the button appear
    // to sink.
    const int shift = pressed ? 1 : 0;
    const QString caption = text();
    const bool withText = m_showText && !caption.isEmpty();
    CRect textArea = area;
    const QIcon &icon = lit ? m_iconOver : m_iconNormal;
    if (!icon.isNull()) {
        // Centred when there is no caption: in an area 75 wide, an icon 32 wide starts 21 pixels
        // from the left. With a caption it starts at 3, and the text area begins at 3 + 32 + 3 =
        // 38.
        int x = area.left + (area.Width() - m_iconWidth) / 2;
        const int y = area.top + (area.Height() - m_iconHeight) / 2;
        if (withText) {
            x = area.left + kIconGap;
            textArea.left = x + m_iconWidth + kIconGap;
        }
        dc.DrawIcon(x + shift, y + shift, icon, m_iconWidth, m_iconHeight, !isEnabled());
    }

    if (withText) {
        textArea.OffsetRect(shift, shift);
        const CFont font = ToCFont(this->font());
        const CFont *oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        const unsigned format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        if (isEnabled()) {
            dc.SetTextColor(lit ? m_textOver : m_textNormal);
            dc.DrawText(caption, textArea, format);
        } else {
            // Greyed as the desktop greys a disabled caption: a light copy under a dark one.
            CRect under = textArea;
            under.OffsetRect(1, 1);
            dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
            dc.DrawText(caption, under, format);
            dc.SetTextColor(GetSysColor(COLOR_BTNSHADOW));
            dc.DrawText(caption, textArea, format);
        }
        // The device context was given a pointer to the local font, so the old one is selected
        // again before that font goes out of scope.
        dc.SelectObject(oldFont);
    }

    if (focused && (!m_flat || m_focusFrameWhenFlat)) {
        // Measured from the whole client area, not from area, so the focus frame stays in the same
        // place whether or not the black frame was drawn.
        CRect frame = client;
        frame.DeflateRect(3, 3);
        dc.DrawFocusRect(frame);
    }
}
