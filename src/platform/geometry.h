#pragma once
// Points, sizes and rectangles in device pixels, the way the drawing code counts them: a
// rectangle's left and top edges belong to it, its right and bottom edges do not, so a
// rectangle from (0, 0) to (10, 4) covers 10 x 4 pixels.

#include <QRect>

struct CPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const CPoint &, const CPoint &) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;

    friend bool operator==(const CSize &, const CSize &) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    /// True when the rectangle covers no pixel (right <= left or bottom <= top).
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    /// Moves every edge inwards by dx and dy (outwards for negative values).
    void DeflateRect(int dx, int dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    /// The same pixels as a QRect; an empty rectangle gives an empty QRect.
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static CRect FromQRect(const QRect &r) {
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }

    friend bool operator==(const CRect &, const CRect &) = default;
};
