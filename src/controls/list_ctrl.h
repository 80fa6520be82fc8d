#pragma once
// CListCtrl: the report-view list of the selection dialog. Rows of texts in columns under a
// header whose sections the user can resize, one state image per row (the check box, drawn from
// a shared image list: index 1 shows image 0, index 2 image 1, 0 none), an optional record per
// row that the list owns and deletes with the row, single selection, and owner drawing: every
// visible row is handed to the draw handler, which paints it whole.
//
// Positions given to and reported by the list are in its client coordinates: the rows' area
// below the header, scrolled rows counting from its top. Clicks are reported after the list has
// moved its selection, a double click instead of its second click.

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "platform/gdi_objects.h"
#include "platform/geometry.h"

class CDC;
class CImageList;
class QHeaderView;
class QStandardItemModel;

/// A row's own record; the list deletes it with its row.
class CListItemData {
public:
    virtual ~CListItemData() = default;
};

/// Where a point lies relative to the rows (HitTest).
enum ListHit : unsigned {
    LVHT_NOWHERE = 0x1,
    LVHT_ONITEMSTATEICON = 0x2, ///< on the row's state image
    LVHT_ONITEMLABEL = 0x4,     ///< on the row right of its state image
};

/// Owner-draw state flags of a row.
enum OwnerDrawState : unsigned { ODS_SELECTED = 0x1, ODS_FOCUS = 0x10 };

/// One row to draw: the context, the row's index, its rectangle (all columns, in client
/// coordinates) and its ODS_ state.
struct ListDrawRequest {
    CDC *dc = nullptr;
    int item = -1;
    CRect rect;
    unsigned state = 0;
};

class CListCtrl : public QAbstractScrollArea {
    Q_OBJECT

public:
    /// An empty list without columns. sortAscending keeps the rows ordered by their text as
    /// they are inserted.
    explicit CListCtrl(QWidget *parent = nullptr, bool sortAscending = false);
    ~CListCtrl() override;

    /// Inserts a column; returns its index, or -1 for a position beyond the last column.
    int InsertColumn(int column, const QString &heading, int width);
    int GetColumnCount() const;
    /// The column's width in pixels; 0 for a column that does not exist.
    int GetColumnWidth(int column) const;
    /// False for a column that does not exist.
    bool SetColumnWidth(int column, int width);

    /// Inserts a row with text in column 0 at index (the end when beyond it; the ordered place
    /// for a sorted list) and takes data. Returns the row's index.
    int InsertItem(int index, const QString &text, std::unique_ptr<CListItemData> data = {});
    /// Deletes the row and its record; false for an index out of range.
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return int(m_rows.size()); }

    /// The cell's text; empty for a cell that does not exist.
    QString GetItemText(int item, int column) const;
    /// False for a cell that does not exist.
    bool SetItemText(int item, int column, const QString &text);
    /// The row's record; null when it has none or the row does not exist.
    CListItemData *GetItemData(int item) const;
    /// The row's state image index (1 shows image 0, 2 image 1); 0 for none or no such row.
    int GetStateImage(int item) const;
    /// False for a row that does not exist.
    bool SetStateImage(int item, int index);

    /// The shared state image list (not owned; null for none).
    void SetImageList(const CImageList *images);
    const CImageList *GetImageList() const { return m_images; }

    /// Orders the rows by compare (negative: a before b), keeping equal rows in their order.
    void SortItems(const std::function<int(const CListItemData *, const CListItemData *)> &compare);

    /// The row at point (client coordinates) or -1, with where on it the point lies.
    int HitTest(QPoint point, unsigned *flags = nullptr) const;
    /// The selected row, or -1.
    int GetSelectedItem() const { return m_selected; }
    void SetSelectedItem(int item);

    /// Width of the rows' area without a vertical scroll bar that the rows would need.
    int ClientWidth() const;
    int RowHeight() const { return m_rowHeight; }
    /// A row's rectangle in client coordinates (all columns); empty for no such row.
    CRect ItemRect(int item) const;

    /// Paints each visible row; without a handler the list draws the texts itself.
    void SetDrawHandler(std::function<void(const ListDrawRequest &)> handler);

    QHeaderView *Header() const { return m_header; }

signals:
    /// A left (right = false) or right click at point, client coordinates.
    void Clicked(QPoint point, bool right);
    /// A left double click at point.
    void DoubleClicked(QPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Row {
        QStringList texts;
        int stateImage = 0;
        std::unique_ptr<CListItemData> data;
    };

    int TotalColumnWidth() const;
    int TopRow() const;
    void UpdateMetrics();
    void UpdateScrollBars();
    void DrawDefault(const ListDrawRequest &request) const;
    void EnsureVisible(int item);

    QHeaderView *m_header;
    QStandardItemModel *m_headings;
    std::vector<Row> m_rows;
    const CImageList *m_images = nullptr;
    bool m_sortAscending;
    int m_selected = -1;
    int m_focused = -1;
    int m_rowHeight = 17;
    CFont m_font; // the widget's font for the rows' context
    std::function<void(const ListDrawRequest &)> m_draw;
};
