/*
 * Draws one-pixel lines and inverts rectangles straight in the pixel memory. RasterLine first
 * works out which steps of the line can fall inside the clip box, then starts a LineWalk at the
 * first of them as if it had walked there from the start. MinorStepper gives offset and remainder
 * for a given step, and Walk carries that remainder on by adding and subtracting. Nothing compares
 * against the image size, so the clip rectangles alone keep the writes inside the image.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cstdlib>

namespace {

using i64 = std::int64_t;
// Coordinates over the full int range give twoAm up to about 2^33 and i up to about 2^32, and
// their product does not fit 64 bits.
__extension__ using i128 = __int128;

// Pixel offset across the major axis at step i: round(i * am / n) towards larger coordinates
// for a rising minor coordinate, which for a falling one is -floor((2 i am + n - 1) / 2n).
struct MinorStepper {
    i64 twoN;
    i64 twoAm;
    // The bias settles ties: for (0, 0) to (4, 2) twoN is 8, twoAm 4 and bias 4, so the offsets
    // are 0, 1, 1, 2. The reverse line has bias 3 and offsets 0, 0, 1, 1, counted down from 2, and
    // meets the same pixels at x = 1 to 3.
    i64 bias; // n, or n - 1 when the minor coordinate falls
    i64 Offset(i64 i) const { return i64((i128(twoAm) * i + bias) / twoN); }
    i64 Error(i64 i) const { return i64((i128(twoAm) * i + bias) % twoN); }
};

struct LineWalk {
    std::uint32_t *bits;
    std::ptrdiff_t off; // of the current pixel; only used while it lies inside the image
    std::ptrdiff_t majorStep;
    std::ptrdiff_t minorStep;
    int x, y;   // current pixel, for clip tests
    int mx, my; // per major step
    int nx, ny; // per minor step
    i64 e, twoAm, twoN;
    i64 i, end;
};

inline void Apply(std::uint32_t *p, std::uint32_t pixel, PixelOp op) {
    if (op == PixelOp::Copy)
        *p = pixel;
    else
        *p ^= pixel & 0x00FFFFFFu;
}

// Answers once however many rectangles hold the pixel, so overlapping ones do not make Xor cancel
// itself.
inline bool InClip(std::span<const CRect> clip, int x, int y) {
    for (const CRect &r : clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

template <PixelOp Op, bool Dotted, bool Clipped>
void Walk(LineWalk w, std::span<const CRect> clip, std::uint32_t pixel) {
    for (; w.i < w.end; ++w.i) {
        // i counts from the start of the line, not from the clip edge, so the dots stay put when
        // the clip changes.
        if ((!Dotted || (w.i & 1) == 0) && (!Clipped || InClip(clip, w.x, w.y)))
            Apply(w.bits + w.off, pixel, Op);
        w.off += w.majorStep;
        if constexpr (Clipped) {
            w.x += w.mx;
            w.y += w.my;
        }
        w.e += w.twoAm;
        // One subtraction is enough, as e was below twoN and twoAm is at most twoN.
        if (w.e >= w.twoN) {
            w.e -= w.twoN;
            w.off += w.minorStep;
            if constexpr (Clipped) {
                w.x += w.nx;
                w.y += w.ny;
            }
        }
    }
}

template <PixelOp Op>
void Dispatch(const LineWalk &w, std::span<const CRect> clip, std::uint32_t pixel, bool dotted,
              bool clipped) {
    if (dotted)
        clipped ? Walk<Op, true, true>(w, clip, pixel) : Walk<Op, true, false>(w, clip, pixel);
    else
        clipped ? Walk<Op, false, true>(w, clip, pixel) : Walk<Op, false, false>(w, clip, pixel);
}

} // namespace

void RasterLine(const RasterImage &image, std::span<const CRect> clip, int x0, int y0, int x1,
                int y1, std::uint32_t pixel, PixelOp op, bool dotted) {
    const i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
    const i64 adx = std::llabs(dx), ady = std::llabs(dy);
    const i64 n = std::max(adx, ady);
    if (n == 0 || clip.empty())
        return;
    const bool xMajor = adx >= ady;
    const int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const i64 dMinor = xMajor ? dy : dx;
    const int sMinor = dMinor < 0 ? -1 : 1;
    const MinorStepper minor{2 * n, 2 * std::llabs(dMinor), dMinor < 0 ? n - 1 : n};

    CRect box = clip[0];
    for (const CRect &r : clip.subspan(1)) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }

    // Only the steps whose major coordinate lies inside the clip box can show.
    const i64 m0 = xMajor ? x0 : y0;
    const i64 lo = xMajor ? box.left : box.top, hi = xMajor ? box.right : box.bottom;
    // Walking down, pixel i lies at m0 - i: with m0 = 10, lo = 5 and hi = 8, first is 3 (pixel 7)
    // and last is 6, so pixel 5 is the final one.
    i64 first = sMajor > 0 ? lo - m0 : m0 - hi + 1;
    i64 last = sMajor > 0 ? hi - m0 : m0 - lo + 1; // exclusive
    first = std::max<i64>(first, 0);
    last = std::min(last, n);
    if (first >= last)
        return;

    // The walk's pixel bounds decide between the unclipped loop and a per-pixel test.
    const i64 nFirst = (xMajor ? y0 : x0) + sMinor * minor.Offset(first);
    const i64 nLast = (xMajor ? y0 : x0) + sMinor * minor.Offset(last - 1);
    const i64 mFirst = m0 + sMajor * first, mLast = m0 + sMajor * (last - 1);
    const i64 bx0 = xMajor ? std::min(mFirst, mLast) : std::min(nFirst, nLast);
    const i64 bx1 = xMajor ? std::max(mFirst, mLast) : std::max(nFirst, nLast);
    const i64 by0 = xMajor ? std::min(nFirst, nLast) : std::min(mFirst, mLast);
    const i64 by1 = xMajor ? std::max(nFirst, nLast) : std::max(mFirst, mLast);
    // One rectangle holding the whole walk makes the test per pixel needless; a walk spread over
    // several keeps it.
    bool clipped = true;
    for (const CRect &r : clip)
        if (bx0 >= r.left && bx1 < r.right && by0 >= r.top && by1 < r.bottom)
            clipped = false;
    if (clipped && (bx1 < box.left || bx0 >= box.right || by1 < box.top || by0 >= box.bottom))
        return;

    LineWalk w{};
    w.x = int(xMajor ? mFirst : nFirst);
    w.y = int(xMajor ? nFirst : mFirst);
    w.bits = image.bits;
    w.off = std::ptrdiff_t(w.y) * image.stride + w.x;
    w.mx = xMajor ? sMajor : 0;
    w.my = xMajor ? 0 : sMajor;
    w.nx = xMajor ? 0 : sMinor;
    w.ny = xMajor ? sMinor : 0;
    w.majorStep = w.mx + std::ptrdiff_t(w.my) * image.stride;
    w.minorStep = w.nx + std::ptrdiff_t(w.ny) * image.stride;
    w.e = minor.Error(first);
    w.twoAm = minor.twoAm;
    w.twoN = minor.twoN;
    w.i = first;
    w.end = last;
    if (op == PixelOp::Copy)
        Dispatch<PixelOp::Copy>(w, clip, pixel, dotted, clipped);
    else
        Dispatch<PixelOp::Xor>(w, clip, pixel, dotted, clipped);
}

void RasterInvertRect(const RasterImage &image, std::span<const CRect> clip, const CRect &r) {
    // Each rectangle is a separate pass, so they must not overlap: a pixel in two of them would be
    // flipped back.
    for (const CRect &c : clip) {
        const int left = std::max(r.left, c.left), right = std::min(r.right, c.right);
        const int top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
        for (int y = top; y < bottom; ++y) {
            std::uint32_t *row = image.bits + std::ptrdiff_t(y) * image.stride;
            for (int x = left; x < right; ++x)
                row[x] ^= 0x00FFFFFFu;
        }
    }
}
