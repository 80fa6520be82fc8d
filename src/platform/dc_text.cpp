// Text output of CDC: DrawText's layout flags, ExtTextOut and measuring.

#include "platform/dc.h"

#include <algorithm>

#include <QStringList>

namespace {

// The text as shown with "&" prefixes taken out ("&&" shows one "&"), and the index in it of
// the character to underline, or -1.
QString StripPrefixes(const QString &text, int *mnemonic) {
    QString shown;
    shown.reserve(text.size());
    *mnemonic = -1;
    // "E&xit" gives "Exit" with index 1, and the index counts characters already shown, not those
    // of the input. With several prefixes the last one wins, and a lone "&" at the very end is
    // kept as text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                *mnemonic = int(shown.size());
        }
        shown += text[i];
    }
    return shown;
}

QStringList SplitLines(const QString &text) {
    QString normalised = text;
    // Pairs go first; otherwise "a\r\nb" would become three lines with an empty one in the middle.
    // Empty text still yields one empty line, so DrawText counts at least one line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    return normalised.split(u'\n');
}

// The longest start of line that fits in width followed by "...", or line itself when it fits
// or when not even the dots fit.
QString EndWithEllipsis(const QString &line, int width, const QFontMetrics &metrics) {
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    // Drops one character at a time from the end, down to the dots alone at keep = 0.
    for (qsizetype keep = line.size() - 1; keep >= 0; --keep) {
        const QString candidate = line.left(keep) + dots;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    return line;
}

} // namespace

CSize CDC::GetTextExtent(const QString &text) const {
    return {m_metrics.horizontalAdvance(text), m_metrics.ascent() + m_metrics.descent()};
}

void CDC::DrawTextLine(int x, int y, const QString &shown, int mnemonic) {
    const int lineHeight = m_metrics.ascent() + m_metrics.descent();
    const int width = m_metrics.horizontalAdvance(shown);
    // Painted before the glyphs, in logical coordinates, since FillSolidRect adds the origin
    // itself.
    if (m_bkMode == OPAQUE)
        FillSolidRect(CRect{x, y, x + width, y + lineHeight}, m_bkColor);
    const QColor color = ToQColor(m_textColor);
    m_painter->setPen(color);
    // From here on coordinates are in device pixels. Qt places text by its baseline, so with y =
    // 10, no origin and an ascent of 12 the text is drawn at 22.
    const int dx = x + m_origin.x, baseline = y + m_origin.y + m_metrics.ascent();
    m_painter->drawText(QPoint(dx, baseline), shown);
    if (mnemonic >= 0 && mnemonic < shown.size()) {
        const int left = dx + m_metrics.horizontalAdvance(shown.left(mnemonic));
        const int right = left + m_metrics.horizontalAdvance(shown.at(mnemonic));
        const int row = baseline + std::max(1, m_metrics.underlinePos());
        m_painter->fillRect(QRect(left, row, right - left, std::max(1, m_metrics.lineWidth())),
                            color);
    }
    // PainterLine expects the painter to hold the selected pen, so the text colour must not stay
    // in it.
    m_painter->setPen(m_pen->GetQPen());
}

int CDC::DrawText(const QString &text, CRect &rect, unsigned format) {
    const bool single = format & DT_SINGLELINE;
    const int lineHeight = m_metrics.ascent() + m_metrics.descent();
    QStringList lines = single ? QStringList{text} : SplitLines(text);
    std::vector<int> mnemonics(lines.size(), -1);
    int widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Prefixes go before any measuring, so that a hidden "&" adds no width.
        if (!(format & DT_NOPREFIX))
            lines[i] = StripPrefixes(lines[i], &mnemonics[i]);
        if (format & DT_WORD_ELLIPSIS) {
            const QString cut = EndWithEllipsis(lines[i], rect.Width(), m_metrics);
            // The underlined character may have been cut off, so a shortened line loses its
            // underline.
            if (cut != lines[i])
                mnemonics[i] = -1;
            lines[i] = cut;
        }
        widest = std::max(widest, m_metrics.horizontalAdvance(lines[i]));
    }
    const int height = lineHeight * int(lines.size());
    // Returns before the painter is touched, so measuring works without a device. With
    // DT_WORD_ELLIPSIS the incoming width of rect still limits the lines.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }

    int top = rect.top;
    if (single && (format & DT_VCENTER))
        top = rect.top + (rect.Height() - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect.bottom - lineHeight;

    if (m_painter->isActive()) {
        const bool clip = !(format & DT_NOCLIP);
        if (clip) {
            m_painter->save();
            // Intersecting narrows the region set by SelectClipRgn instead of replacing it, and
            // the restore after the loop brings that region back.
            m_painter->setClipRect(Device(rect).ToQRect(), Qt::IntersectClip);
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int width = m_metrics.horizontalAdvance(lines[i]);
            int x = rect.left;
            if (format & DT_CENTER)
                x = (rect.left + rect.right - width) / 2;
            else if (format & DT_RIGHT)
                x = rect.right - width;
            DrawTextLine(x, top + lineHeight * int(i), lines[i], mnemonics[i]);
        }
        if (clip)
            m_painter->restore();
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + lineHeight - rect.top;
    return height;
}

bool CDC::ExtTextOut(int x, int y, unsigned options, const CRect *rect, const QString &text) {
    if ((options & (ETO_CLIPPED | ETO_OPAQUE)) && !rect)
        return false;
    if (!m_painter->isActive())
        return true;
    if (options & ETO_OPAQUE)
        FillSolidRect(*rect, m_bkColor);
    const bool clip = options & ETO_CLIPPED;
    if (clip) {
        m_painter->save();
        m_painter->setClipRect(Device(*rect).ToQRect(), Qt::IntersectClip);
    }
    // DrawTextLine reads the mode from the member, so it is changed for this one call and then put
    // back.
    const int oldMode = m_bkMode;
    if (options & ETO_OPAQUE)
        m_bkMode = TRANSPARENT; // the rectangle already holds the background
    // The text is drawn as given: "&" is not treated as a prefix and line breaks are not split.
    DrawTextLine(x, y, text, -1);
    m_bkMode = oldMode;
    if (clip)
        m_painter->restore();
    return true;
}
