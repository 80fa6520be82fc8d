#include "platform/gdi_objects.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include <QFontMetrics>
#include <QFontMetricsF>

namespace {

constexpr int kDefaultCellHeight = 13;

QFont BaseFont(const char *face, int weight, bool italic, bool underline) {
    QFont font(QString::fromLatin1(MapFontFace(face)));
    font.setStyleHint(std::strcmp(MapFontFace(face), "DejaVu Serif") == 0 ? QFont::Serif
                                                                          : QFont::SansSerif);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setKerning(false);
    return font;
}

int CellHeight(const QFont &font) {
    QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// The largest pixel size whose cell (ascent + descent, rounded as the font engine rounds them)
// is at most cell pixels, so a font asked for by cell height never grows past it.
int PixelSizeForCell(QFont font, int cell) {
    font.setPixelSize(1000);
    QFontMetricsF large(font);
    double ratio = (large.ascent() + large.descent()) / 1000.0;
    int size = std::max(1, int(std::lround(cell / (ratio > 0 ? ratio : 1.0))));
    font.setPixelSize(size);
    while (size > 1 && CellHeight(font) > cell)
        font.setPixelSize(--size);
    // Bounded: a font engine that reports no metrics at all must not keep this growing.
    while (size < 2 * cell + 2) {
        font.setPixelSize(size + 1);
        if (CellHeight(font) > cell)
            break;
        ++size;
    }
    return size;
}

} // namespace

CPen::CPen(int style, int width, COLORREF color)
    : m_style(style == PS_DOT ? PS_DOT : PS_SOLID), m_width(width < 1 ? 1 : width), m_color(color),
      m_pixel(ToPixel(color)) {
    m_qpen = QPen(ToQColor(color), m_width);
    if (m_width == 1) {
        m_qpen.setCosmetic(true);
        m_qpen.setCapStyle(Qt::FlatCap);
    } else {
        m_qpen.setCapStyle(Qt::RoundCap);
        m_qpen.setJoinStyle(Qt::RoundJoin);
    }
    if (m_style == PS_DOT)
        m_qpen.setDashPattern({1.0, 1.0});
}

CFont::CFont() : m_font(GetStockFont(ANSI_VAR_FONT)->GetQFont()) {}

bool CFont::CreateFont(int height, int weight, bool italic, bool underline, const char *face) {
    if (weight < 1 || weight > 1000)
        return false;
    QFont font = BaseFont(face, weight, italic, underline);
    if (height < 0)
        font.setPixelSize(-height);
    else
        font.setPixelSize(PixelSizeForCell(font, height == 0 ? kDefaultCellHeight : height));
    m_font = font;
    return true;
}

CFont CFont::WithWeight(int weight) const {
    CFont copy = *this;
    copy.m_font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return copy;
}

const CFont *GetStockFont(int which) {
    (void)which;
    // Built on first use (font metrics need the application object) and never destroyed: fonts
    // must not be torn down after the application object is gone.
    static const CFont *const stock = [] {
        auto *font = new CFont(CFont::StockTag{});
        font->CreateFont(kDefaultCellHeight, FW_NORMAL, false, false, "MS Sans Serif");
        return font;
    }();
    return stock;
}

const char *MapFontFace(const char *face) {
    static const char *const kSerif[] = {"Times New Roman", "Times",   "Roman",
                                         "Tms Rmn",         "Georgia", "Serif"};
    if (face)
        for (const char *serif : kSerif)
            if (strcasecmp(face, serif) == 0)
                return "DejaVu Serif";
    return "DejaVu Sans";
}

bool CBitmap::Create(int width, int height) {
    m_image = QImage();
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    image.fill(0xFF000000u);
    m_image = std::move(image);
    return true;
}

bool CBitmap::Attach(const QImage &image) {
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    return !m_image.isNull();
}
