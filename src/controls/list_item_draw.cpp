/*
 * Draws one list row into a given context: the check image first, then each column's text,
 * shortened to its cell, and last the focus rectangle. It keeps no state between calls and puts
 * the context's font and colours back before returning.
 */
#include "controls/list_item_draw.h"

#include "controls/widget_font_p.h"

CFont ListFont(const QFont &font) {
    return ToCFont(font);
}

// Tries ever shorter beginnings, longest first, down to "..." alone. With bufferSize 256 at most
// 252 characters are kept before the dots; a text that fits at once is not checked against
// bufferSize.
bool FitTextWithEllipsis(const CDC &dc, QString &text, int width, int bufferSize) {
    const int room = width - 4;
    if (dc.GetTextExtent(text).cx <= room)
        return true;
    const QString dots = QStringLiteral("...");
    const int dotsWidth = dc.GetTextExtent(dots).cx;
    for (qsizetype keep = text.size() - 1; keep >= 0; --keep) {
        if (keep + dots.size() > bufferSize - 1)
            continue;
        if (keep > 0 && text[keep - 1].isHighSurrogate())
            continue; // never split a character in two
        const QString start = text.left(keep);
        if (dc.GetTextExtent(start).cx + dotsWidth <= room) {
            text = start + dots;
            return true;
        }
    }
    return false;
}

void DrawListItem(const DRAWITEMSTRUCT &dis, const ListRowContent &row, int columns, bool bold) {
    CDC &dc = *dis.hDC;
    const bool highlighted = (dis.itemState & kOwnerDrawSelected) && bold;
    const COLORREF oldText =
        dc.SetTextColor(GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const COLORREF oldBk = dc.SetBkColor(GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const CRect &item = dis.rcItem;

    int imageWidth = 0;
    if (row.stateImages) {
        const unsigned style = highlighted ? ILD_BLEND50 | ILD_TRANSPARENT : ILD_TRANSPARENT;
        row.stateImages->Draw(dc, row.stateImage == 1 ? 0 : 1, item.left, item.top, style);
        imageWidth = row.stateImages->Width();
    }

    // The text is measured in the font it is printed in, so a bold text keeps its "..." too.
    const CFont normal = row.font ? *row.font : CFont();
    const CFont boldFont = normal.WithWeight(FW_BOLD);
    // These fonts are locals, so the old one must be selected again before the function returns.
    const CFont *oldFont = dc.SelectObject(bold ? &boldFont : &normal);

    int cellRight = item.left;
    for (int i = 0; i < columns; ++i) {
        const int width = size_t(i) < row.columnWidths.size() ? row.columnWidths[size_t(i)] : 0;
        const int cellLeft = i == 0 ? item.left + imageWidth : cellRight;
        // The right edge advances even for a cell skipped as empty. With widths 100 and 80 and a
        // 16-pixel image, the cells are 16 to 100 and 100 to 180.
        cellRight = (i == 0 ? item.left : cellRight) + width;
        const CRect cell{cellLeft, item.top, cellRight, item.bottom};
        if (cell.IsRectEmpty())
            continue;
        QString text =
            size_t(i) < row.texts.size() ? row.texts[size_t(i)].left(kCellTextMax) : QString();
        // When not even the dots fit, the text stays whole and ETO_CLIPPED cuts it at the cell's
        // edge.
        FitTextWithEllipsis(dc, text, cell.Width());
        dc.ExtTextOut(cell.left + 2, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell, text);
    }

    dc.SelectObject(oldFont);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBk);
    // Drawn after the cells, whose opaque backgrounds would otherwise cover it.
    if (dis.itemState & kOwnerDrawFocus)
        dc.DrawFocusRect(CRect{item.left + imageWidth, item.top, item.right, item.bottom});
}
