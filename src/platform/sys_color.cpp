// System colours from the application's palette, so owner-drawn controls match the rest.

#include "platform/gdi_types.h"

#include <QGuiApplication>
#include <QPalette>

// Asks for the application palette on every call, so a control that calls this while painting
// follows a later palette change, whereas a stored result goes stale. Where the palette has no
// role of the same name, a neighbouring bevel shade stands in, such as Mid for the button shadow.
COLORREF GetSysColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW:
        return FromQColor(palette.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
        return FromQColor(palette.color(QPalette::Text));
    case COLOR_HIGHLIGHT:
        return FromQColor(palette.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
        return FromQColor(palette.color(QPalette::HighlightedText));
    case COLOR_BTNFACE:
        return FromQColor(palette.color(QPalette::Button));
    case COLOR_BTNTEXT:
        return FromQColor(palette.color(QPalette::ButtonText));
    case COLOR_BTNSHADOW:
        return FromQColor(palette.color(QPalette::Mid));
    case COLOR_BTNHIGHLIGHT:
        return FromQColor(palette.color(QPalette::Light));
    case COLOR_3DLIGHT:
        return FromQColor(palette.color(QPalette::Midlight));
    case COLOR_3DDKSHADOW:
        return FromQColor(palette.color(QPalette::Shadow));
    // An index without a case gives black rather than an error.
    default:
        return RGB(0, 0, 0);
    }
}
