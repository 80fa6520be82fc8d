#pragma once
// CDC: a device context in the manner the drawing code was written for, over a QPainter. It
// keeps the selected pen, font, text and background colours, background mode, pen mix mode,
// viewport origin and current position, and draws with these semantics:
//  - MoveTo/LineTo: a line covers its start pixel and leaves out its end pixel. On bitmaps and
//    window surfaces one-pixel lines are written directly with the pixel rule of raster.h
//    (exact for horizontal, vertical and diagonal lines, with halves rounded one fixed way for
//    the others); wider pens, printers and adopted painters go through QPainter.
//  - FillRect and friends: left and top edges included, right and bottom edges left out.
//  - R2_XORPEN applies to lines only, as the pen mix mode does; fills, text and copies ignore it.
//  - Dotted pens leave the gaps untouched, whatever the background mode.
//  - Text: positioned by its cell (ascent plus descent of the font) with its top-left corner at
//    the given point; measured as one line.
// Coordinates are logical: the viewport origin is added before drawing. Clip regions are in
// device pixels.
//
// A default-constructed CDC is a memory context: it draws once a bitmap is selected into it.

#include <cstdint>
#include <span>
#include <vector>

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include "platform/gdi_objects.h"
#include "platform/geometry.h"
#include "platform/raster.h"

class QIcon;

class CDC {
public:
    /// A memory context with no bitmap: select one before drawing.
    CDC();
    /// A context drawing on image, which must outlive it.
    explicit CDC(QImage *image);
    /// A context drawing through painter, which must be active and outlive it; the painter's
    /// state is restored when the context goes away.
    explicit CDC(QPainter &painter);
    virtual ~CDC();
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    /// Selects a bitmap into a memory context and returns the previous one (null when there was
    /// none). A null bitmap deselects. Selecting into a context made over an image or a painter
    /// does nothing and returns null.
    CBitmap *SelectObject(CBitmap *bitmap);
    /// Selects a pen and returns the previous one; null selects the default black pen.
    const CPen *SelectObject(const CPen *pen);
    /// Selects a font and returns the previous one; null selects the stock variable-pitch font.
    const CFont *SelectObject(const CFont *font);

    /// Each returns the previous value.
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    int SetROP2(int mode);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_origin; }
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }

    /// Limits drawing to region (device pixels); null removes the limit.
    void SelectClipRgn(const QRegion *region);

    /// Moves the current position and returns the previous one.
    CPoint MoveTo(int x, int y) {
        CPoint old = m_current;
        m_current = {x, y};
        return old;
    }
    CPoint GetCurrentPosition() const { return m_current; }
    /// Draws from the current position to (x, y) with the selected pen, leaving out (x, y), and
    /// makes (x, y) the current position.
    void LineTo(int x, int y) {
        if (m_fastLines)
            RasterLine(m_raster, m_clip, m_current.x + m_origin.x, m_current.y + m_origin.y,
                       x + m_origin.x, y + m_origin.y, m_pen->Pixel(), m_penOp,
                       m_pen->Style() == PS_DOT);
        else
            PainterLine(x, y);
        m_current = {x, y};
    }

    /// Fills rect (right and bottom edges left out); an empty rectangle fills nothing.
    void FillRect(const CRect &rect, const CBrush &brush) {
        FillSolidRect(rect, brush.GetQColor());
    }
    void FillSolidRect(const CRect &rect, COLORREF color) { FillSolidRect(rect, ToQColor(color)); }
    /// Inverts the colour of every pixel of rect.
    void InvertRect(const CRect &rect);
    /// One-pixel frame just inside rect: top and left edges in topLeft, right and bottom edges
    /// in bottomRight.
    void Draw3dRect(const CRect &rect, COLORREF topLeft, COLORREF bottomRight);
    /// A dotted frame just inside rect that inverts the pixels it covers, so drawing it twice
    /// removes it.
    void DrawFocusRect(const CRect &rect);

    /// Copies the width x height block at (srcX, srcY) of src to (x, y). The part of the block
    /// outside src is not drawn. False for a null source or an unknown raster operation.
    bool BitBlt(int x, int y, int width, int height, const CBitmap &src, int srcX, int srcY,
                unsigned rop = SRCCOPY);
    /// The same from the bitmap selected into a memory context; false when it has none.
    bool BitBlt(int x, int y, int width, int height, const CDC &src, int srcX, int srcY,
                unsigned rop = SRCCOPY);
    /// Draws image (with its transparency) with its top-left corner at (x, y).
    void DrawImage(int x, int y, const QImage &image);
    /// Draws icon at width x height with its top-left corner at (x, y), greyed when disabled.
    void DrawIcon(int x, int y, const QIcon &icon, int width, int height, bool disabled);

    /// Draws text in rect with the DT_ flags of gdi_types.h. Without DT_SINGLELINE the text is
    /// broken at line feeds and carriage returns only, and DT_VCENTER and DT_BOTTOM have no
    /// effect. Without DT_NOPREFIX "&x" underlines x and "&&" shows "&". DT_WORD_ELLIPSIS ends a
    /// line too wide for rect with "..." after as many characters as fit. DT_CALCRECT draws
    /// nothing and sets rect's right and bottom edges to the text's extent. Returns the text's
    /// height, or for a single line placed with DT_VCENTER or DT_BOTTOM the distance from
    /// rect's top to the bottom of the text.
    int DrawText(const QString &text, CRect &rect, unsigned format);
    /// Width and height of text in the selected font, as one line.
    CSize GetTextExtent(const QString &text) const;
    /// Draws text with its cell's top-left corner at (x, y). ETO_OPAQUE fills rect with the
    /// background colour first; ETO_CLIPPED keeps the text inside rect. False only when an
    /// option needs a rect and none is given.
    bool ExtTextOut(int x, int y, unsigned options, const CRect *rect, const QString &text);

    /// A property of the device (DeviceCap); 0 for a memory context without a bitmap or an
    /// unknown index.
    int GetDeviceCaps(int index) const;

    /// The painter underneath, for drawing Qt offers and this context does not; null for a
    /// memory context without a bitmap. Lines drawn with it follow Qt's pixel rules.
    QPainter *GetPainter() { return m_painter && m_painter->isActive() ? m_painter : nullptr; }

protected:
    /// Starts drawing on device (for contexts that begin later, such as printing).
    bool BeginDevice(QPaintDevice *device);
    void EndDevice();
    /// Lets GetDeviceCaps and text measuring use device before drawing on it begins.
    void SetDevice(QPaintDevice *device);

private:
    void ApplyState();
    void UpdateFastLines();
    void UpdateClip();
    void PainterLine(int x, int y);
    void FillSolidRect(const CRect &rect, const QColor &color);
    void DrawTextLine(int x, int y, const QString &shown, int mnemonic);
    CRect Device(const CRect &r) const {
        return {r.left + m_origin.x, r.top + m_origin.y, r.right + m_origin.x,
                r.bottom + m_origin.y};
    }

    QPainter m_ownPainter;
    QPainter *m_painter = &m_ownPainter;
    bool m_adopted = false;
    QPaintDevice *m_device = nullptr;
    CBitmap *m_bitmap = nullptr;

    const CPen *m_pen;
    const CFont *m_font;
    QFontMetrics m_metrics;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    int m_rop2 = R2_COPYPEN;
    PixelOp m_penOp = PixelOp::Copy;
    CPoint m_origin;
    CPoint m_current;

    bool m_hasClipRegion = false;
    QRegion m_clipRegion;
    RasterImage m_raster;      // bits set while drawing on a 32-bit image
    std::vector<CRect> m_clip; // device rectangles lines may touch
    bool m_fastLines = false;
};
