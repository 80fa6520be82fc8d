#pragma once
// CImageList: a row of equally sized small images cut from one bitmap (the check boxes of the
// selection dialog's lists), with one colour of the bitmap standing for "transparent".

#include <vector>

#include <QImage>

#include "platform/gdi_types.h"

class CDC;

/// Draw styles: transparent draws only the image's own pixels; blend mixes them half and half
/// with the highlight colour (a selected row).
enum ImageListDraw : unsigned { ILD_NORMAL = 0, ILD_TRANSPARENT = 0x1, ILD_BLEND50 = 0x2 };

class CImageList {
public:
    /// An empty list of width x height images. False for a size below 1.
    bool Create(int width, int height);
    /// Cuts strip into images of the list's size, left to right, making every pixel of colour
    /// mask transparent, and appends them. Returns the index of the first, or -1 when the list
    /// was not created or the strip is narrower than one image or not as high as one.
    int Add(const QImage &strip, COLORREF mask);
    /// Draws image index with its top-left corner at (x, y). Without ILD_TRANSPARENT the
    /// transparent pixels are drawn in the window colour. False for an index out of range.
    bool Draw(CDC &dc, int index, int x, int y, unsigned style) const;

    int GetImageCount() const { return int(m_images.size()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<QImage> m_images;
};
