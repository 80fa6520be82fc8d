/*
 * Paints list rows from a description of the whole row. The delegate is called once per cell: it
 * gathers the widths and texts of all the row's columns, works out where the row begins, clips to
 * the one cell and hands everything to DrawListItem, which lays the cells out from left to right
 * and shortens each text to fit. Column 0 supplies the tick state and the bold decision for the
 * entire row, so every cell of a row is drawn alike.
 */
#include "select/list_item_draw.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTreeView>

#include "select/widget_font_p.h"

CFont ListFont(const QFont &font) {
    return ToCFont(font);
}

bool FitTextWithEllipsis(const CDC &dc, QString &text, int width, int bufferSize) {
    // Two pixels are the left inset at which DrawListItem prints; the other two stay free at the
    // right.
    const int room = width - 4;
    if (dc.GetTextExtent(text).cx <= room)
        return true;
    const QString dots = QStringLiteral("...");
    const int dotsWidth = dc.GetTextExtent(dots).cx;
    // Tries the longest start first. With 8-pixel letters, 12-pixel dots and width 60 the room is
    // 56: eight letters need 64, six with dots need 60, five need 52, so five are kept. At keep 0
    // only the dots remain.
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
    const CFont *oldFont = dc.SelectObject(bold ? &boldFont : &normal);

    int cellRight = item.left;
    for (int i = 0; i < columns; ++i) {
        const int width = size_t(i) < row.columnWidths.size() ? row.columnWidths[size_t(i)] : 0;
        // The image takes its room from column 0 alone. With a row starting at 0, a 16-pixel image
        // and widths 100 and 50, the cells are 16..100 and 100..150.
        const int cellLeft = i == 0 ? item.left + imageWidth : cellRight;
        cellRight = (i == 0 ? item.left : cellRight) + width;
        const CRect cell{cellLeft, item.top, cellRight, item.bottom};
        // A zero-width column, or a first column no wider than the image, is skipped; cellRight
        // has already advanced, so the next cell still starts in the right place.
        if (cell.IsRectEmpty())
            continue;
        QString text =
            size_t(i) < row.texts.size() ? row.texts[size_t(i)].left(kCellTextMax) : QString();
        // The result can be ignored: a text for which not even the dots fit stays whole and is
        // clipped to the cell below.
        FitTextWithEllipsis(dc, text, cell.Width());
        dc.ExtTextOut(cell.left + 2, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell, text);
    }

    // normal and boldFont are locals, so the caller's font must be back before they are destroyed.
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBk);
    if (dis.itemState & kOwnerDrawFocus)
        dc.DrawFocusRect(CRect{item.left + imageWidth, item.top, item.right, item.bottom});
}

namespace {

const QHeaderView *ColumnHeader(const QWidget *widget) {
    if (auto *tree = qobject_cast<const QTreeView *>(widget))
        return tree->header();
    if (auto *table = qobject_cast<const QTableView *>(widget))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

CListItemDelegate::CListItemDelegate(const CImageList *stateImages, int columns, BoldRule bold,
                                     QObject *parent)
    : QStyledItemDelegate(parent), m_stateImages(stateImages), m_columns(columns),
      m_bold(std::move(bold)) {}

void CListItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    const QModelIndex first = index.siblingAtColumn(0);
    const QHeaderView *header = ColumnHeader(option.widget);

    ListRowContent row;
    row.stateImages = m_stateImages;
    row.stateImage = first.data(kStateImageRole).toInt();
    // row keeps only a pointer, so this font has to live until DrawListItem returns.
    const CFont font = ToCFont(option.font);
    row.font = &font;
    // Cells are painted one at a time; each paints the whole row clipped to itself, so the row
    // comes out as one piece.
    int rowLeft = option.rect.left();
    int rowWidth = 0;
    const int count = header ? header->count() : 1;
    // Columns the header lacks get width 0, so both vectors still receive m_columns entries.
    // Header columns beyond m_columns only widen the row. Without a header, only the cell being
    // painted has a width.
    for (int i = 0; i < std::max(count, m_columns); ++i) {
        const int width = !header     ? (i == index.column() ? option.rect.width() : 0)
                          : i < count ? header->sectionSize(i)
                                      : 0;
        if (i < count)
            rowWidth += width;
        if (i < m_columns) {
            row.columnWidths.push_back(width);
            row.texts.push_back(index.siblingAtColumn(i).data(Qt::DisplayRole).toString());
        }
    }
    if (header)
        rowLeft -= header->sectionPosition(index.column()) - header->sectionPosition(0);

    unsigned state = 0;
    if (option.state & QStyle::State_Selected)
        state |= kOwnerDrawSelected;
    auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Row numbers repeat under different parents in a tree, so the parent is compared as well.
    if (view && view->hasFocus() && view->currentIndex().isValid() &&
        view->currentIndex().row() == index.row() &&
        view->currentIndex().parent() == index.parent())
        state |= kOwnerDrawFocus;

    CDC dc(*painter);
    const QRegion cell(option.rect);
    dc.SelectClipRgn(&cell);
    // The strip behind the transparent check image is not filled by DrawListItem, so it is cleared
    // first.
    dc.FillSolidRect(CRect::FromQRect(option.rect), GetSysColor(COLOR_WINDOW));
    // QRect's bottom() is the last row inside, while CRect's is one past it: top 20 and height 16
    // give 35, hence 36.
    const DRAWITEMSTRUCT dis{
        &dc, index.row(),
        CRect{rowLeft, option.rect.top(), rowLeft + rowWidth, option.rect.bottom() + 1}, state};
    // Calling an empty std::function throws, so the rule is tested first.
    DrawListItem(dis, row, m_columns, m_bold && m_bold(first));
}

QSize CListItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    const QFontMetrics metrics(option.font);
    const int textHeight = metrics.ascent() + metrics.descent() + 2;
    const int imageHeight = m_stateImages ? m_stateImages->Height() : 0;
    const QString text = index.data(Qt::DisplayRole).toString();
    // Of the 6 extra pixels, 4 are those FitTextWithEllipsis holds back.
    return QSize(metrics.horizontalAdvance(text) + 6, std::max(textHeight, imageHeight));
}
