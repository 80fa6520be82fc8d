#pragma once
// Pixel helpers shared by the drawing tests.

#include <set>
#include <utility>

#include <QImage>

#include "platform/geometry.h"

using PixelSet = std::set<std::pair<int, int>>;

inline QImage BlankImage(int width, int height, QRgb fill = 0xFF000000u) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

/// Every pixel that differs from background.
inline PixelSet Changed(const QImage &image, QRgb background = 0xFF000000u) {
    PixelSet pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                pixels.insert({x, y});
    return pixels;
}

/// The bounding rectangle (right and bottom exclusive) of pixels that differ clearly from
/// background; empty when there are none.
inline CRect InkBox(const QImage &image, QRgb background) {
    CRect box{image.width(), image.height(), 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int diff = std::abs(qRed(p) - qRed(background)) +
                             std::abs(qGreen(p) - qGreen(background)) +
                             std::abs(qBlue(p) - qBlue(background));
            if (diff < 96)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box.IsRectEmpty() ? CRect{} : box;
}
