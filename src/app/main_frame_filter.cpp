// The frame's side of the filter: the "Filters" items that choose it, their check marks, and the
// status pane that names the filter applied, so that a filtered picture is not taken for the
// raw one.

#include "app/main_frame.h"

#include <QLabel>
#include <QStatusBar>

#include "app/command_ids.h"
#include "app/main_menu.h"
#include "filters/filter_table.h"

QString FilterStatusText(int32_t filterIndex) {
    if (filterIndex < 0 || filterIndex >= kFilterCount)
        return {};
    return QStringLiteral("Filter: ") + QString::fromLatin1(kFilterTable[filterIndex].name);
}

void CMainFrame::RegisterFilterCommands() {
    CTraceWnd &t = m_traceWnd;
    CCommandTable &c = m_commands;
    c.OnCommand(ID_FILTER_NONE, [this] { OnFilter(-1); });
    c.OnCommandRange(ID_FILTER_FIRST, ID_FILTER_LAST,
                     [this](int id) { OnFilter(id - ID_FILTER_FIRST); });
    c.OnUpdateCommandUI(ID_FILTER_NONE,
                        [&t](CCmdUI &ui) { ui.SetCheck(t.Settings().filterIndex < 0); });
    for (int row = 0; row < kFilterCount; ++row)
        c.OnUpdateCommandUI(ID_FILTER_FIRST + row, [&t, row](CCmdUI &ui) {
            ui.SetCheck(t.Settings().filterIndex == row);
        });
}

void CMainFrame::CreateFilterPane() {
    m_filterPane = new QLabel(m_statusBar);
    m_filterPane->setObjectName(QStringLiteral("filter"));
    m_filterPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_filterPane->setMargin(1);
    m_filterPane->hide();
    m_statusBar->addPermanentWidget(m_filterPane);
}

void CMainFrame::OnFilter(int32_t index) {
    m_traceWnd.SetFilter(index);
    // The marks follow at once, not only when the drop-down next opens.
    if (QMenu *filters = GetSubMenu(kFiltersMenuPos))
        m_commands.UpdateMenu(filters);
    const QString text = FilterStatusText(m_traceWnd.Settings().filterIndex);
    m_filterPane->setText(text);
    m_filterPane->setVisible(!text.isEmpty());
}
