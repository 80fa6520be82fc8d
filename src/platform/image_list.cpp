/*
 * Stores strips as equally sized ARGB32 cells in which alpha 0 marks a see-through pixel. Create
 * must succeed before Add accepts a strip, and a later successful Create drops the stored images.
 * Add sets the alpha that Draw's blending tests.
 */
#include "platform/image_list.h"

#include "platform/dc.h"

bool CImageList::Create(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    m_width = width;
    m_height = height;
    m_images.clear();
    return true;
}

int CImageList::Add(const QImage &strip, COLORREF mask) {
    if (m_width < 1 || strip.width() < m_width || strip.height() < m_height)
        return -1;
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = ToPixel(mask);
    const int first = GetImageCount();
    // A remainder narrower than one cell is dropped: with 16-pixel cells, a strip 40 wide gives
    // images at 0 and 16, and its last 8 columns are ignored.
    for (int left = 0; left + m_width <= source.width(); left += m_width) {
        QImage image = source.copy(left, 0, m_width, m_height);
        for (int y = 0; y < m_height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < m_width; ++x)
                if ((row[x] | 0xFF000000u) == transparent)
                    row[x] = 0;
        }
        m_images.push_back(std::move(image));
    }
    return first;
}

bool CImageList::Draw(CDC &dc, int index, int x, int y, unsigned style) const {
    if (index < 0 || index >= GetImageCount())
        return false;
    // The copy shares its pixels until scanLine detaches it, so blending leaves the stored image
    // unchanged.
    QImage image = m_images[size_t(index)];
    if (style & ILD_BLEND50) {
        const QRgb highlight = ToPixel(GetSysColor(COLOR_HIGHLIGHT));
        for (int row = 0; row < image.height(); ++row) {
            auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                const QRgb p = pixels[col];
                // qRgb below gives an opaque pixel, so a see-through one must be skipped or it
                // would turn solid.
                if (qAlpha(p) == 0)
                    continue;
                pixels[col] =
                    qRgb((qRed(p) + qRed(highlight)) / 2, (qGreen(p) + qGreen(highlight)) / 2,
                         (qBlue(p) + qBlue(highlight)) / 2);
            }
        }
    }
    if (!(style & ILD_TRANSPARENT))
        dc.FillSolidRect(CRect{x, y, x + m_width, y + m_height}, GetSysColor(COLOR_WINDOW));
    dc.DrawImage(x, y, image);
    return true;
}
