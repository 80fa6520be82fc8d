/*
 * Keeps rows of texts, records and state images and shows them under a resizable header in a
 * scroll area. A change in the number of rows, the column widths, the font or the images runs
 * UpdateScrollBars, directly or through UpdateMetrics, so scroll ranges and header follow. The
 * vertical scroll bar counts rows and the horizontal one pixels; hit testing, row rectangles and
 * painting all work from these two values. Selection and focus are row indices, -1 for none, which
 * insertion and deletion shift along with the rows. Painting hands each visible row to the draw
 * handler, or to DrawDefault without one.
 */
#include "controls/list_ctrl.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include "platform/dc.h"
#include "platform/image_list.h"

namespace {

// The width of a state image when the list has none to ask.
constexpr int kNoImageWidth = 0;

} // namespace

CListCtrl::CListCtrl(QWidget *parent, bool sortAscending)
    : QAbstractScrollArea(parent), m_header(new QHeaderView(Qt::Horizontal, this)),
      m_headings(new QStandardItemModel(0, 0, this)), m_sortAscending(sortAscending) {
    // The header takes its sections from this model, which never gets rows: its column count is
    // the list's column count.
    m_header->setModel(m_headings);
    m_header->setSectionsClickable(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets a column shrink to width 0, which Qt's own minimum section size would prevent.
    m_header->setMinimumSectionSize(0);
    // Dragging a section changes the total width, so the horizontal range must be worked out again
    // as well as the rows repainted.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(1);
    UpdateMetrics();
}

CListCtrl::~CListCtrl() = default;

int CListCtrl::InsertColumn(int column, const QString &heading, int width) {
    const int count = GetColumnCount();
    if (column < 0 || column > count)
        return -1;
    m_headings->insertColumn(column);
    m_headings->setHeaderData(column, Qt::Horizontal, heading);
    m_header->resizeSection(column, std::max(width, 0));
    // Each row gets an empty text at the same position, so that an index into texts stays a column
    // number.
    for (Row &row : m_rows)
        row.texts.insert(column, QString());
    UpdateScrollBars();
    return column;
}

int CListCtrl::GetColumnCount() const {
    return m_headings->columnCount();
}

int CListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_header->sectionSize(column);
}

bool CListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount())
        return false;
    m_header->resizeSection(column, std::max(width, 0));
    return true;
}

int CListCtrl::InsertItem(int index, const QString &text, std::unique_ptr<CListItemData> data) {
    int at = std::clamp(index, 0, GetItemCount());
    // A sorted list ignores index. The binary search needs the rows to be in this case-insensitive
    // order already; inserting "BETA" into alpha, beta, gamma gives place 2, after beta.
    if (m_sortAscending) {
        // Equal names go after the ones already there, as the rows came.
        const auto place = std::upper_bound(
            m_rows.begin(), m_rows.end(), text, [](const QString &t, const Row &row) {
                return QString::compare(t, row.texts.value(0), Qt::CaseInsensitive) < 0;
            });
        at = int(place - m_rows.begin());
    }
    Row row;
    row.texts.reserve(std::max(GetColumnCount(), 1));
    // A row has at least one text even before the first column exists, so that texts[0] below is
    // valid.
    for (int c = 0; c < std::max(GetColumnCount(), 1); ++c)
        row.texts.append(QString());
    row.texts[0] = text;
    row.data = std::move(data);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    // Rows from at onwards move down by one: with row 2 selected, an insertion at 1 makes it 3. An
    // index of -1 stays, since at is never negative.
    if (m_selected >= at)
        ++m_selected;
    if (m_focused >= at)
        ++m_focused;
    UpdateScrollBars();
    viewport()->update();
    return at;
}

bool CListCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return false;
    m_rows.erase(m_rows.begin() + index);
    // Keeps an index on its row after the erase: deleting row 3 turns 5 into 4, leaves 2 alone and
    // turns 3 into -1. No neighbour is selected in place of the deleted row.
    auto follow = [index](int &item) {
        if (item == index)
            item = -1;
        else if (item > index)
            --item;
    };
    follow(m_selected);
    follow(m_focused);
    UpdateScrollBars();
    viewport()->update();
    return true;
}

void CListCtrl::DeleteAllItems() {
    m_rows.clear();
    m_selected = -1;
    m_focused = -1;
    UpdateScrollBars();
    viewport()->update();
}

QString CListCtrl::GetItemText(int item, int column) const {
    if (item < 0 || item >= GetItemCount())
        return {};
    // value() gives an empty string for a column out of range, so only the row needs a check.
    return m_rows[size_t(item)].texts.value(column);
}

bool CListCtrl::SetItemText(int item, int column, const QString &text) {
    if (item < 0 || item >= GetItemCount() || column < 0 ||
        column >= m_rows[size_t(item)].texts.size())
        return false;
    m_rows[size_t(item)].texts[column] = text;
    viewport()->update();
    return true;
}

CListItemData *CListCtrl::GetItemData(int item) const {
    if (item < 0 || item >= GetItemCount())
        return nullptr;
    return m_rows[size_t(item)].data.get();
}

int CListCtrl::GetStateImage(int item) const {
    if (item < 0 || item >= GetItemCount())
        return 0;
    return m_rows[size_t(item)].stateImage;
}

bool CListCtrl::SetStateImage(int item, int index) {
    if (item < 0 || item >= GetItemCount())
        return false;
    m_rows[size_t(item)].stateImage = index;
    viewport()->update();
    return true;
}

// Only the pointer is kept, so the image list must outlive its use here. Its height can change the
// row height, hence the new metrics.
void CListCtrl::SetImageList(const CImageList *images) {
    m_images = images;
    UpdateMetrics();
    viewport()->update();
}

void CListCtrl::SortItems(
    const std::function<int(const CListItemData *, const CListItemData *)> &compare) {
    // Sorting changes indices but not the addresses of the records, so the records serve to find
    // the selected and focused rows again. For a row without a record, compare is handed a null
    // pointer.
    const CListItemData *selected = GetItemData(m_selected);
    const CListItemData *focused = GetItemData(m_focused);
    std::stable_sort(m_rows.begin(), m_rows.end(), [&compare](const Row &a, const Row &b) {
        return compare(a.data.get(), b.data.get()) < 0;
    });
    for (int i = 0; i < GetItemCount(); ++i) {
        const CListItemData *data = m_rows[size_t(i)].data.get();
        if (data != nullptr && data == selected)
            m_selected = i;
        if (data != nullptr && data == focused)
            m_focused = i;
    }
    viewport()->update();
}

int CListCtrl::HitTest(QPoint point, unsigned *flags) const {
    unsigned where = LVHT_NOWHERE;
    int item = -1;
    // Columns are measured from the unscrolled left edge, so the horizontal scroll position is
    // added first.
    const int x = point.x() + horizontalScrollBar()->value();
    if (point.y() >= 0 && x >= 0 && x < TotalColumnWidth()) {
        // With rows 17 pixels high and row 3 at the top, y = 40 gives 3 + 40 / 17 = row 5.
        const int row = TopRow() + point.y() / m_rowHeight;
        if (row < GetItemCount()) {
            item = row;
            const int imageWidth = m_images != nullptr ? m_images->Width() : kNoImageWidth;
            where = x < imageWidth ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
        }
    }
    if (flags != nullptr)
        *flags = where;
    return item;
}

// An index out of range clears both selection and focus. No signal is emitted, so the caller has
// to react to the change itself.
void CListCtrl::SetSelectedItem(int item) {
    m_selected = item >= 0 && item < GetItemCount() ? item : -1;
    m_focused = m_selected;
    EnsureVisible(m_selected);
    viewport()->update();
}

// Works from the outer size and size hints instead of the viewport, so the result does not depend
// on whether the scroll bar is showing at the moment.
int CListCtrl::ClientWidth() const {
    const int frame = 2 * frameWidth();
    int width = this->width() - frame;
    const int rowsHeight = height() - frame - m_header->sizeHint().height();
    if (GetItemCount() * m_rowHeight > rowsHeight)
        width -= verticalScrollBar()->sizeHint().width();
    return std::max(width, 0);
}

// Also answers for rows scrolled out of view: a row above the top one gets a negative top.
CRect CListCtrl::ItemRect(int item) const {
    if (item < 0 || item >= GetItemCount())
        return {};
    const int left = -horizontalScrollBar()->value();
    const int top = (item - TopRow()) * m_rowHeight;
    return {left, top, left + TotalColumnWidth(), top + m_rowHeight};
}

void CListCtrl::SetDrawHandler(std::function<void(const ListDrawRequest &)> handler) {
    m_draw = std::move(handler);
    viewport()->update();
}

int CListCtrl::TotalColumnWidth() const {
    int total = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        total += m_header->sectionSize(c);
    return total;
}

int CListCtrl::TopRow() const {
    return verticalScrollBar()->value();
}

void CListCtrl::UpdateMetrics() {
    const QFont &f = font();
    // pixelSize() is -1 for a font set in points; the ascent then stands in for it. The negative
    // height passed to CreateFont asks for a character height, not a cell height.
    const int pixels = f.pixelSize() > 0 ? f.pixelSize() : fontMetrics().ascent();
    m_font.CreateFont(-pixels, f.bold() ? FW_BOLD : FW_NORMAL, f.italic(), f.underline(),
                      f.family().toLatin1().constData());
    const int imageHeight = m_images != nullptr ? m_images->Height() : 16;
    // Leaves room around the text and a pixel below the image: a 13-pixel font with 16-pixel
    // images gives max(15, 17) = 17. The result must stay above zero because hit testing,
    // scrolling and painting divide by it.
    m_rowHeight = std::max(fontMetrics().height() + 2, imageHeight + 1);
    const int headerHeight = m_header->sizeHint().height();
    // The top margin keeps the viewport clear of the header, so y = 0 in the viewport is the top
    // of the first visible row.
    setViewportMargins(0, headerHeight, 0, 0);
    UpdateScrollBars();
}

void CListCtrl::UpdateScrollBars() {
    const QRect area = viewport()->rect();
    // Only whole rows count, and at least one, so that paging still moves in a very low window.
    const int visibleRows = std::max(area.height() / m_rowHeight, 1);
    verticalScrollBar()->setPageStep(visibleRows);
    // The largest value puts the last row at the bottom: 20 rows with 6 visible scroll from 0 to
    // 14.
    verticalScrollBar()->setRange(0, std::max(GetItemCount() - visibleRows, 0));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(TotalColumnWidth() - area.width(), 0));
    const QRect contents = contentsRect();
    m_header->setGeometry(contents.left(), contents.top(), area.width(),
                          m_header->sizeHint().height());
    m_header->setOffset(horizontalScrollBar()->value());
}

void CListCtrl::DrawDefault(const ListDrawRequest &request) const {
    CDC &dc = *request.dc;
    const Row &row = m_rows[size_t(request.item)];
    int left = request.rect.left;
    if (m_images != nullptr) {
        m_images->Draw(dc, row.stateImage == 1 ? 0 : 1, left, request.rect.top, ILD_TRANSPARENT);
        left += m_images->Width();
    }
    int cellLeft = request.rect.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int cellRight = cellLeft + m_header->sectionSize(c);
        // The image takes its room from column 0 without moving the later columns: with a 16-pixel
        // image and a first column of 100, the text cell runs from 16 to 100 and column 1 still
        // starts at 100.
        const CRect cell{c == 0 ? left : cellLeft, request.rect.top, cellRight,
                         request.rect.bottom};
        dc.ExtTextOut(cell.left + 2, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell,
                      row.texts.value(c));
        cellLeft = cellRight;
    }
}

// Scrolls only as far as needed: with 5 visible rows from row 0, showing row 7 sets the top to 7 -
// 5 + 1 = 3. A row already in full view causes no scrolling.
void CListCtrl::EnsureVisible(int item) {
    if (item < 0)
        return;
    const int visibleRows = std::max(viewport()->height() / m_rowHeight, 1);
    if (item < TopRow())
        verticalScrollBar()->setValue(item);
    else if (item >= TopRow() + visibleRows)
        verticalScrollBar()->setValue(item - visibleRows + 1);
}

void CListCtrl::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ToQColor(GetSysColor(COLOR_WINDOW)));
    CDC dc(painter);
    dc.SelectObject(&m_font);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));
    // One row more than fits whole, so that a row cut off at the bottom edge is painted too.
    const int visibleRows = viewport()->height() / m_rowHeight + 1;
    const int last = std::min(GetItemCount(), TopRow() + visibleRows);
    for (int item = TopRow(); item < last; ++item) {
        ListDrawRequest request;
        request.dc = &dc;
        request.item = item;
        request.rect = ItemRect(item);
        if (item == m_selected)
            request.state |= ODS_SELECTED;
        if (item == m_focused && hasFocus())
            request.state |= ODS_FOCUS;
        if (m_draw)
            m_draw(request);
        else
            DrawDefault(request);
    }
}

void CListCtrl::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// A press below the rows or right of the columns keeps the selection but still emits Clicked, so a
// handler must run HitTest on the point itself. Selection is set before the signal, so handlers
// see the new row.
void CListCtrl::mousePressEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const int item = HitTest(point);
        if (item >= 0) {
            m_selected = item;
            m_focused = item;
            viewport()->update();
        }
        emit Clicked(point, event->button() == Qt::RightButton);
    }
    event->accept();
}

// Qt sends this event in place of the second press, and the base class is not called, so Clicked
// is emitted just once for a double click.
void CListCtrl::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked(event->position().toPoint());
    event->accept();
}

void CListCtrl::keyPressEvent(QKeyEvent *event) {
    const int count = GetItemCount();
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int page = std::max(viewport()->height() / m_rowHeight, 1);
    // Without a focused row, counting starts at -1: Down selects row 0, Up is held at 0, and Page
    // Down with a page of 5 goes to row 4.
    const int current = m_focused < 0 ? -1 : m_focused;
    int next;
    switch (event->key()) {
    case Qt::Key_Up:
        next = std::max(current - 1, 0);
        break;
    case Qt::Key_Down:
        next = std::min(current + 1, count - 1);
        break;
    case Qt::Key_PageUp:
        next = std::max(current - page, 0);
        break;
    case Qt::Key_PageDown:
        next = std::min(current + page, count - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        // Other keys, like every key in an empty list, go to the base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SetSelectedItem(next);
    event->accept();
}

// The distances are ignored because the vertical one is in rows, not pixels; everything is
// repainted from the new scroll positions and the header is moved to match.
void CListCtrl::scrollContentsBy(int, int) {
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

// A new font changes the row height and the font used for painting, so both are rebuilt before the
// next paint.
void CListCtrl::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        UpdateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

// The focus rectangle follows the list's focus.
void CListCtrl::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CListCtrl::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
