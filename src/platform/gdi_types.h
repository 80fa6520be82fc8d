#pragma once
// Colours and the numeric constants of the drawing layer (see dc.h). The names follow the ones
// the drawing code was designed with; the values are this layer's own and mean nothing outside
// it, except the colour layout, which code relies on when it does arithmetic on colours.

#include <cstdint>

#include <QColor>

/// A colour as 0x00BBGGRR: red in the low byte. Arithmetic on the whole value carries from one
/// component into the next, as code that brightens a colour by adding 0x141414 expects; the top
/// byte is ignored when the colour is drawn.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) {
    return int(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return int((c >> 16) & 0xFF);
}
/// The colour as a 32-bit RGB pixel with full alpha (0xFFRRGGBB).
constexpr std::uint32_t ToPixel(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           std::uint32_t(GetBValue(c));
}
inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor &c) {
    return RGB(c.red(), c.green(), c.blue());
}

/// Pen styles: a dotted pen sets every other pixel along a line, starting with the first.
enum PenStyle : int { PS_SOLID = 0, PS_DOT = 1 };

/// Background modes: an opaque background fills a text's cell with the background colour.
enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };

/// How a pen combines with the pixels under it.
enum Rop2 : int { R2_COPYPEN = 1, R2_XORPEN = 2 };

/// Raster operations of BitBlt.
enum RasterOp : unsigned { SRCCOPY = 1 };

/// DrawText format flags. DT_LEFT and DT_TOP are the defaults (0).
enum TextFormat : unsigned {
    DT_LEFT = 0,
    DT_TOP = 0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x10,
    DT_NOCLIP = 0x20,
    DT_CALCRECT = 0x40,
    DT_NOPREFIX = 0x80,
    DT_WORD_ELLIPSIS = 0x100,
};

/// ExtTextOut options.
enum TextOutOption : unsigned { ETO_CLIPPED = 0x1, ETO_OPAQUE = 0x2 };

/// GetDeviceCaps indexes: printable width and height in pixels and in millimetres, and the
/// resolution in pixels per inch.
enum DeviceCap : int { HORZRES, VERTRES, HORZSIZE, VERTSIZE, LOGPIXELSX, LOGPIXELSY };

/// Stock fonts: the variable-pitch font every text of the trace window uses.
enum StockFont : int { ANSI_VAR_FONT = 1 };

/// System colours (GetSysColor), taken from the application's palette.
enum SysColor : int {
    COLOR_WINDOW,
    COLOR_WINDOWTEXT,
    COLOR_HIGHLIGHT,
    COLOR_HIGHLIGHTTEXT,
    COLOR_BTNFACE,
    COLOR_BTNTEXT,
    COLOR_BTNSHADOW,
    COLOR_BTNHIGHLIGHT,
    COLOR_3DLIGHT,
    COLOR_3DDKSHADOW,
};

/// Font weights of CreateFont.
enum FontWeight : int { FW_THIN = 100, FW_NORMAL = 400, FW_BOLD = 700 };

/// The colour of a system colour index from the application's palette; black for an unknown one.
COLORREF GetSysColor(int index);
