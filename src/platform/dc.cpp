/*
 * Draws through a QPainter that the context either owns or adopts from its caller, and writes
 * straight into the pixels when the target is a 32-bit image. BeginDevice opens the owned painter
 * and notes the pixel buffer, then ApplyState copies the selected pen, font and clip to the
 * painter. Selections live in the context and outlast a device, so they can be made before one
 * exists. Whatever changes the pen, the clip or the device ends in UpdateFastLines or EndDevice,
 * which keep the choice between direct and painter lines current.
 */
#include "platform/dc.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// Built once and never deleted, so a context or a caller holding the pointer can use it until the
// process ends.
const CPen *DefaultPen() {
    static const CPen *const pen = new CPen();
    return pen;
}

const CFont *DefaultFont() {
    return GetStockFont(ANSI_VAR_FONT);
}

// These three formats store one 32-bit word per pixel, which the direct pixel access in m_raster
// relies on. Images in other formats are drawn through the painter.
bool IsRasterImage(QPaintDevice *device) {
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<QImage *>(device)->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

CDC::CDC() : m_pen(DefaultPen()), m_font(DefaultFont()), m_metrics(m_font->GetQFont()) {}

CDC::CDC(QImage *image) : CDC() {
    BeginDevice(image);
}

CDC::CDC(QPainter &painter) : CDC() {
    m_painter = &painter;
    m_adopted = true;
    m_device = painter.device();
    // Saved before ApplyState changes anything, so that the restore in the destructor gives the
    // caller back its own pen, font and clip.
    m_painter->save();
    ApplyState();
}

CDC::~CDC() {
    if (m_adopted)
        m_painter->restore();
    else
        EndDevice();
}

bool CDC::BeginDevice(QPaintDevice *device) {
    // QPainter::begin() fails on a painter that is already active, so the previous device is
    // closed first. If begin then fails, the context is left without a device.
    EndDevice();
    if (!device || !m_ownPainter.begin(device))
        return false;
    m_device = device;
    if (IsRasterImage(device)) {
        QImage *image = static_cast<QImage *>(device);
        // The row step is counted in pixels, not bytes: a 10-pixel-wide image has rows of 40 bytes
        // and a step of 10.
        m_raster = {reinterpret_cast<std::uint32_t *>(image->bits()), image->bytesPerLine() / 4,
                    image->width(), image->height()};
    }
    ApplyState();
    return true;
}

// Pen, font, colours, origin and clip region survive for the next device. m_bitmap is not cleared
// here; SelectObject does that itself.
void CDC::EndDevice() {
    if (m_ownPainter.isActive())
        m_ownPainter.end();
    m_device = nullptr;
    m_raster = {};
    m_clip.clear();
    m_fastLines = false;
}

void CDC::SetDevice(QPaintDevice *device) {
    m_device = device;
    m_metrics = QFontMetrics(m_font->GetQFont(), m_device);
}

// QPainter::begin() resets the painter to its defaults, so the context's selections have to be
// sent again for each device.
void CDC::ApplyState() {
    if (!m_painter->isActive())
        return;
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setPen(m_pen->GetQPen());
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setFont(m_font->GetQFont());
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_metrics = QFontMetrics(m_font->GetQFont(), m_device);
    UpdateClip();
}

// Keeps the clip in two forms, m_clip for direct pixel writes and the painter's own clip for the
// rest. Both must follow the same region, or lines and fills would be cut differently.
void CDC::UpdateClip() {
    m_clip.clear();
    if (m_raster.bits) {
        const QRect bounds(0, 0, m_raster.width, m_raster.height);
        const QRegion visible =
            m_hasClipRegion ? m_clipRegion.intersected(bounds) : QRegion(bounds);
        // The rectangles of a QRegion do not overlap, so no pixel lies in two entries of m_clip
        // and gets inverted twice.
        for (const QRect &r : visible)
            m_clip.push_back(CRect::FromQRect(r));
    }
    if (m_painter->isActive()) {
        if (m_hasClipRegion)
            m_painter->setClipRegion(m_clipRegion);
        else if (!m_adopted)
            m_painter->setClipping(false);
    }
    UpdateFastLines();
}

void CDC::UpdateFastLines() {
    m_fastLines = m_raster.bits && !m_adopted && m_pen->Width() == 1;
}

CBitmap *CDC::SelectObject(CBitmap *bitmap) {
    // A device without a bitmap means the context was begun over something else or was given a
    // device by SetDevice.
    if (m_adopted || (m_device && !m_bitmap))
        return nullptr;
    CBitmap *old = m_bitmap;
    m_bitmap = nullptr;
    EndDevice();
    // m_bitmap is set only once drawing on it has begun. After a failure the context holds no
    // bitmap, though the old one is still returned.
    if (bitmap && !bitmap->IsNull() && BeginDevice(&bitmap->GetImage()))
        m_bitmap = bitmap;
    return old;
}

const CPen *CDC::SelectObject(const CPen *pen) {
    const CPen *old = m_pen;
    // Only the pointer is kept, so the pen must stay alive while it is selected.
    m_pen = pen ? pen : DefaultPen();
    if (m_painter->isActive())
        m_painter->setPen(m_pen->GetQPen());
    UpdateFastLines();
    return old;
}

const CFont *CDC::SelectObject(const CFont *font) {
    const CFont *old = m_font;
    m_font = font ? font : DefaultFont();
    if (m_painter->isActive())
        m_painter->setFont(m_font->GetQFont());
    // Rebuilt even without an active painter, so text can be measured before a bitmap is selected.
    m_metrics = QFontMetrics(m_font->GetQFont(), m_device);
    return old;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(m_textColor, color);
}
COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(m_bkColor, color);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

int CDC::SetROP2(int mode) {
    const int old = m_rop2;
    // Any mode other than R2_XORPEN is stored as R2_COPYPEN, and that is what the next call
    // returns.
    m_rop2 = mode == R2_XORPEN ? R2_XORPEN : R2_COPYPEN;
    m_penOp = m_rop2 == R2_XORPEN ? PixelOp::Xor : PixelOp::Copy;
    return old;
}

// The origin is added at drawing time and the current position stays logical, so a change between
// MoveTo and LineTo shifts the line's start as well.
CPoint CDC::SetViewportOrg(int x, int y) {
    return std::exchange(m_origin, CPoint{x, y});
}

void CDC::SelectClipRgn(const QRegion *region) {
    // The flag tells an empty region, which leaves no rectangle to draw in, from no region at all.
    m_hasClipRegion = region != nullptr;
    m_clipRegion = region ? *region : QRegion();
    UpdateClip();
}

void CDC::PainterLine(int x, int y) {
    // With its end pixel left out, a line of no length covers nothing, whereas Qt would draw a
    // point.
    if ((x == m_current.x && y == m_current.y) || !m_painter->isActive())
        return;
    QLine line(m_current.x + m_origin.x, m_current.y + m_origin.y, x + m_origin.x, y + m_origin.y);
    // Qt leaves out the pixel with the larger coordinate along the major axis, which is the
    // start of a line running the other way; moving such a line one step back along itself
    // leaves out its end instead. Only exact for horizontal, vertical and diagonal lines.
    const int dx = line.dx(), dy = line.dy();
    const bool straight = dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy);
    // For example, (10,5) to (4,5) becomes (11,5) to (5,5). Qt leaves out x = 11 and draws 5 to
    // 10, so the start is covered and x = 4 is not.
    if (straight && m_pen->Width() == 1 && (std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0))
        line.translate(-((dx > 0) - (dx < 0)), -((dy > 0) - (dy < 0)));
    if (m_rop2 == R2_XORPEN) {
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter->drawLine(line);
        // The other drawing methods expect SourceOver between calls, so each change of mode is
        // undone at once.
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        m_painter->drawLine(line);
    }
}

void CDC::FillSolidRect(const CRect &rect, const QColor &color) {
    if (rect.IsRectEmpty() || !m_painter->isActive())
        return;
    m_painter->fillRect(Device(rect).ToQRect(), color);
}

void CDC::InvertRect(const CRect &rect) {
    if (rect.IsRectEmpty())
        return;
    // Unlike m_fastLines, this does not depend on the pen, so a wide pen still leaves inversion on
    // the direct path.
    if (m_raster.bits && !m_adopted) {
        RasterInvertRect(m_raster, m_clip, Device(rect));
        return;
    }
    if (!m_painter->isActive())
        return;
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter->fillRect(Device(rect).ToQRect(), Qt::black);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The bottom-right colour takes the top-right and bottom-left corners. For (0,0,10,6) the top edge
// covers x 0 to 8 and the left edge y 0 to 4, while the right and bottom edges run their full
// length.
void CDC::Draw3dRect(const CRect &r, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(CRect{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillSolidRect(CRect{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillSolidRect(CRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillSolidRect(CRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void CDC::DrawFocusRect(const CRect &r) {
    if (r.IsRectEmpty())
        return;
    // XOR with white flips every colour bit, which is why a second call restores the pixels.
    static const CPen *const dots = new CPen(PS_DOT, 1, RGB(255, 255, 255));
    const CPen *oldPen = SelectObject(dots);
    const int oldRop = SetROP2(R2_XORPEN);
    const CPoint oldPos = MoveTo(r.left, r.top);
    // Each edge stops one pixel short of the next corner, so no pixel is inverted twice.
    LineTo(r.right - 1, r.top);
    // For (0,0,5,4) the four edges run over 4, 3, 4 and 3 pixels, the 14 of the border.
    LineTo(r.right - 1, r.bottom - 1);
    LineTo(r.left, r.bottom - 1);
    LineTo(r.left, r.top);
    MoveTo(oldPos.x, oldPos.y);
    SetROP2(oldRop);
    SelectObject(oldPen);
}

bool CDC::BitBlt(int x, int y, int width, int height, const CBitmap &src, int srcX, int srcY,
                 unsigned rop) {
    if (src.IsNull() || rop != SRCCOPY)
        return false;
    // Without a device nothing is drawn, but the request itself was valid, so this counts as
    // success.
    if (!m_painter->isActive())
        return true;
    const QRect wanted(srcX, srcY, width, height);
    const QRect source = wanted.intersected(src.GetImage().rect());
    if (source.isEmpty())
        return true;
    // The target moves by as much as was cut from the source's left and top. With x = 20, srcX =
    // -3 and width 10, the source starts at 0, 7 pixels remain and they land at 23.
    const QPoint target(x + m_origin.x + source.x() - srcX, y + m_origin.y + source.y() - srcY);
    // Source replaces the destination pixels instead of blending with them.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(target, src.GetImage(), source);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

bool CDC::BitBlt(int x, int y, int width, int height, const CDC &src, int srcX, int srcY,
                 unsigned rop) {
    // A context made over an image or a painter has no m_bitmap either, so copying from it returns
    // false.
    return src.m_bitmap && BitBlt(x, y, width, height, *src.m_bitmap, srcX, srcY, rop);
}

void CDC::DrawImage(int x, int y, const QImage &image) {
    if (m_painter->isActive() && !image.isNull())
        m_painter->drawImage(QPoint(x + m_origin.x, y + m_origin.y), image);
}

void CDC::DrawIcon(int x, int y, const QIcon &icon, int width, int height, bool disabled) {
    if (!m_painter->isActive() || icon.isNull())
        return;
    const QPixmap pixmap =
        icon.pixmap(QSize(width, height), disabled ? QIcon::Disabled : QIcon::Normal);
    // QIcon may return a pixmap smaller than asked for; the full target rectangle stretches it to
    // size.
    m_painter->drawPixmap(QRect(x + m_origin.x, y + m_origin.y, width, height), pixmap);
}

int CDC::GetDeviceCaps(int index) const {
    // Asks the device rather than the painter, so it also answers between SetDevice and the start
    // of drawing.
    if (!m_device)
        return 0;
    switch (index) {
    case HORZRES:
        return m_device->width();
    case VERTRES:
        return m_device->height();
    case HORZSIZE:
        return m_device->widthMM();
    case VERTSIZE:
        return m_device->heightMM();
    case LOGPIXELSX:
        return m_device->logicalDpiX();
    case LOGPIXELSY:
        return m_device->logicalDpiY();
    default:
        return 0;
    }
}
