#pragma once
// Direct pixel writing for CDCs over 32-bit RGB images: one-pixel lines and inverted
// rectangles, with exactly defined pixels (QPainter's own rasterisation leaves out the pixel
// with the larger coordinate whatever the direction, and draws a zero-length line as a point).
//
// Line rule: a line from (x0, y0) to (x1, y1) covers n = max(|dx|, |dy|) pixels, i = 0 .. n-1,
// the start included and the end left out. Along the major axis (x when |dx| >= |dy|) pixel i
// sits i steps from the start; across it, at the exact line position rounded to the nearest
// pixel, halves rounded towards larger coordinates, so a line and its reverse cover the same
// pixels apart from their end points. Horizontal, vertical and 45-degree lines cover exactly
// start, start + step, ..., end - step. A dotted line sets pixels i = 0, 2, 4, ...

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/geometry.h"

struct RasterImage {
    std::uint32_t *bits = nullptr;
    std::ptrdiff_t stride = 0; ///< pixels from one row to the next
    int width = 0;
    int height = 0;
};

enum class PixelOp { Copy, Xor };

/// Writes the line's pixels that fall inside one of the clip rectangles (which must lie inside
/// the image). Copy stores pixel; Xor flips the colour bits that are set in pixel.
void RasterLine(const RasterImage &image, std::span<const CRect> clip, int x0, int y0, int x1,
                int y1, std::uint32_t pixel, PixelOp op, bool dotted);

/// Inverts the colour of every pixel of r that lies inside one of the clip rectangles.
void RasterInvertRect(const RasterImage &image, std::span<const CRect> clip, const CRect &r);
