#pragma once
// Drawing objects selected into a CDC (dc.h): pens, brushes, fonts and bitmaps. Each is a plain
// value owned by whoever made it; a CDC only points at the ones selected into it, so an object
// must outlive its selection, and a bitmap must not be recreated, moved or destroyed while it
// is selected.

#include <cstdint>

#include <QFont>
#include <QImage>
#include <QPen>

#include "platform/gdi_types.h"

class CPen {
public:
    /// A solid black pen one pixel wide.
    CPen() : CPen(PS_SOLID, 1, RGB(0, 0, 0)) {}
    /// A pen of style PS_SOLID or PS_DOT (an unknown style draws solid); widths below 1 count as
    /// 1. Pens wider than one pixel have round ends, like wide pens of the original drawing code.
    CPen(int style, int width, COLORREF color);

    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    /// The colour as a 0xFFRRGGBB pixel, for the bitmap line writer.
    std::uint32_t Pixel() const { return m_pixel; }
    const QPen &GetQPen() const { return m_qpen; }

private:
    int m_style;
    int m_width;
    COLORREF m_color;
    std::uint32_t m_pixel;
    QPen m_qpen;
};

class CBrush {
public:
    explicit CBrush(COLORREF color) : m_color(color), m_qcolor(ToQColor(color)) {}

    COLORREF Color() const { return m_color; }
    const QColor &GetQColor() const { return m_qcolor; }

private:
    COLORREF m_color;
    QColor m_qcolor;
};

class CFont {
public:
    /// The variable-pitch stock font (as GetStockFont(ANSI_VAR_FONT)).
    CFont();
    /// A font as the original code asked for it: height > 0 is the cell height (ascent plus
    /// descent) in device pixels, height < 0 the character height (em size), 0 a default
    /// 13-pixel cell; weight 100 (thin) to 900 (heavy). The face names of the original are
    /// mapped to fonts every Debian machine has: serif faces ("Times New Roman") to DejaVu
    /// Serif, every other face to DejaVu Sans. Returns false only for a weight outside 1..1000,
    /// and then leaves the font unchanged.
    bool CreateFont(int height, int weight, bool italic, bool underline, const char *face);
    /// A copy with the given weight (for a bold version of the current font).
    CFont WithWeight(int weight) const;

    const QFont &GetQFont() const { return m_font; }

private:
    struct StockTag {};
    explicit CFont(StockTag) {}
    friend const CFont *GetStockFont(int which);

    QFont m_font;
};

/// The stock font of that number (ANSI_VAR_FONT): DejaVu Sans with a 13-pixel cell. It lives
/// until the process ends.
const CFont *GetStockFont(int which);

/// The face a font name of the original program is drawn with.
const char *MapFontFace(const char *face);

class CBitmap {
public:
    CBitmap() = default;
    CBitmap(CBitmap &&) noexcept = default;
    CBitmap &operator=(CBitmap &&) noexcept = default;
    CBitmap(const CBitmap &) = delete;
    CBitmap &operator=(const CBitmap &) = delete;

    /// A width x height bitmap in the screen's format (32-bit RGB), filled with black. False,
    /// leaving the bitmap empty, when a side is not positive or the memory cannot be had.
    bool Create(int width, int height);
    /// Takes a copy of an image (a picture loaded from a file or resource), converted to the
    /// screen's format. False, leaving the bitmap empty, for a null image.
    bool Attach(const QImage &image);
    /// Releases the pixels; the bitmap is empty afterwards.
    void DeleteObject() { m_image = QImage(); }

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    QImage &GetImage() { return m_image; }
    const QImage &GetImage() const { return m_image; }

private:
    QImage m_image;
};
