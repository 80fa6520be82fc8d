#pragma once
// Owner-drawn rows of the selection dialog's station and channel lists: a check image at the
// left, then one cell per column whose text is shortened with "..." to fit, printed in bold
// for a station that holds ticked channels. DrawListItem draws one row from what it needs of
// the list.

#include <vector>

#include <QFont>
#include <QString>

#include "platform/dc.h"
#include "platform/geometry.h"
#include "platform/image_list.h"

/// Bits of a row's owner-draw state, the values of the list's ODS_SELECTED and ODS_FOCUS.
inline constexpr unsigned kOwnerDrawSelected = 0x1;
inline constexpr unsigned kOwnerDrawFocus = 0x10;

/// The request to draw one list row.
struct DRAWITEMSTRUCT {
    CDC *hDC = nullptr;     ///< where to draw
    int itemID = -1;        ///< the row
    CRect rcItem;           ///< the row's rectangle across all its columns
    unsigned itemState = 0; ///< kOwnerDrawSelected, kOwnerDrawFocus
};

/// What row drawing needs from the list.
struct ListRowContent {
    const CImageList *stateImages = nullptr; ///< the list's state images; null when it has none
    int stateImage = 0;                      ///< the row's state image: 1 not ticked, 2 ticked
    std::vector<int> columnWidths;           ///< pixel width of each column
    std::vector<QString> texts;              ///< each cell's text; a missing cell is empty
    const CFont *font = nullptr;             ///< the list's font; null for the stock font
};

/// A widget's font as the rows print it.
CFont ListFont(const QFont &font);

/// The room DrawListItem gives a cell's text (a 128-character buffer with its terminator).
inline constexpr int kCellTextMax = 127;

/// Draws row dis.itemID: its check image at the row's top-left corner (image 0 for state image
/// 1, image 1 otherwise), then columns cells, each text shortened to its cell and printed 2
/// pixels in from the cell's left and 1 down, bold when bold is true. A selected row is
/// highlighted only when bold is true; a row with the focus gets a focus rectangle right of
/// the check image.
void DrawListItem(const DRAWITEMSTRUCT &dis, const ListRowContent &row, int columns, bool bold);

/// Shortens text so that it fits width - 4 pixels in dc's font: when it is wider, as many of
/// its first characters as fit followed by "..." (within bufferSize - 1 characters). Returns
/// false, with text left whole, when not even "..." fits.
bool FitTextWithEllipsis(const CDC &dc, QString &text, int width, int bufferSize = 256);

/// DrawListItem for a list control that hands out its rows through a draw handler: the list
/// gives its state images (GetImageList), the row's state image (GetStateImage), its column
/// widths (GetColumnWidth), cell texts (GetItemText) and font; the request the context (dc),
/// row (item), rectangle (rect) and state bits (state).
template <class List, class Request>
void DrawListItem(const List &list, const Request &request, int columns, bool bold) {
    ListRowContent row;
    row.stateImages = list.GetImageList();
    row.stateImage = list.GetStateImage(request.item);
    for (int i = 0; i < columns; ++i) {
        row.columnWidths.push_back(list.GetColumnWidth(i));
        row.texts.push_back(list.GetItemText(request.item, i));
    }
    const CFont font = ListFont(list.font());
    row.font = &font;
    DrawListItem(DRAWITEMSTRUCT{request.dc, request.item, request.rect, request.state}, row,
                 columns, bold);
}
