#pragma once
// CSelectDlg: the modal dialog "Select channels & time for visualization" (template 140) in
// which the user picks a data server, asks it for its stations and channels and for the span of
// data it holds, ticks stations and channels, and sets the time interval to display.
//
// The dialog owns the station catalogue for as long as it lives; the caller sets begin and end
// before running it and, when it ends with IDOK, takes the interval and builds its channel set
// from Catalog(). The dialog keeps quaver.ini up to date: the catalogue after every successful
// query, after Clear and when closing; the server list when a new server answers; the interval,
// "SERVER" and the column widths when it closes.
//
// Beside the interval, in the empty frame below the buttons, the "Live" box and its span: while
// Live is ticked the interval fields are greyed, and View data ends with the interval from now
// minus the span to VEX_TIME_FOREVER, which the trace window takes as "follow the newest data".
// Both are kept in quaver.ini ("Live", "LiveSpan") when the dialog closes.
//
// Server queries run on a worker thread into catalogue objects of their own
// (select_query_runner.h); the dialog's catalogue and controls are touched only by the
// user-interface thread, and take the result over only when the query succeeded.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QString>

#include "platform/image_list.h"
#include "select/catalog.h"
#include "settings/server_list.h"

class CDateTimeEdit;
class CIconButton;
class CListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct ListDrawRequest;

/// Control numbers of template 140.
enum SelectDlgControl : int {
    IDC_VIEW_DATA = 1, // IDOK
    IDC_EXIT = 2,      // IDCANCEL
    IDC_STATION_LIST = 1000,
    IDC_CHANNEL_LIST = 1001,
    IDC_QUERY_SERVER = 1012,
    IDC_OPTIONS = 1013,
    IDC_CLEAR = 1014,
    IDC_STATUS = 1015,
    IDC_FORMAT_LABEL = 1016,
    IDC_UPDATE_TIMES = 1017,
    IDC_SERVER_COMBO = 1018,
    IDC_SELECT_ALL = 1020,
    IDC_UNSELECT_ALL = 1021,
    IDC_START_TIME = 1022,
    IDC_END_TIME = 1023,
    IDC_LIVE = 1024,
    IDC_LIVE_SPAN = 1025,
};

/// The channel list's columns.
enum ChannelColumn : int {
    kColStation,
    kColChannel,
    kColLocation,
    kColRate,
    kColBegin,
    kColEnd,
    kChannelColumns
};

class CSelectDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 140;

    /// The dialog with its controls, the catalogue loaded from the settings file and an unset
    /// interval (-1, -1).
    explicit CSelectDlg(QWidget *parent = nullptr);
    ~CSelectDlg() override;

    /// The time interval: set by the caller before the dialog opens (-1: none), read after it
    /// ended with IDOK.
    double m_begin = -1.0;
    double m_end = -1.0;

    /// The catalogue with the user's ticks: the dialog's result.
    CStationCatalog &Catalog() { return *m_catalog; }
    /// True once the dialog has opened and its opening query has ended.
    bool IsReady() const { return m_ready; }
    /// The push button number id that the user sees (the icon button over the dialog's own
    /// once the dialog has opened); null when there is none.
    QPushButton *DlgButton(int id) const;

public slots:
    /// Esc and the close box behave as Exit.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadConfig();
    void LoadTimes();
    bool SaveTimes();
    /// The time stamp shown in the start field; -1 when the field holds no valid time.
    double GetStartTime() const;
    /// The same for the end field.
    double GetEndTime() const;
    void ApplyTimeFormat();
    void FillServerCombo();
    void ClearChannelList();
    void FillStationList();
    void ShowStationChannels(const std::string &station);
    void HideStationChannels(const std::string &station);
    void RefreshDataSpans();
    void RefreshChannelChecks();
    /// Saves the interval, the catalogue, "SERVER" and the column widths and ends with result.
    void SaveAndClose(int result);
    /// The data exchange: towards the controls (save false) or from them (save true); false,
    /// with the field's message shown and the focus on it, when a time field is not valid.
    bool UpdateData(bool save);
    /// Makes button id the one Enter presses.
    void SetDefID(int id);

    // The controls' handlers.
    void OnViewData();
    void OnExit();
    void OnQueryServer();
    void OnServerChosen(int index);
    void OnServerEdited(const QString &text);
    void OnUpdateTimes();
    void OnOptions();
    void OnClear();
    void OnSelectAll();
    void OnUnselectAll();
    void OnStationClick(QPoint point);
    void OnChannelClick(QPoint point);
    void OnChannelDoubleClick(QPoint point);

    void CreateControls();
    // Live data (select_dlg_live.cpp).
    void CreateLiveControls();
    void LoadLive();
    bool SaveLive();
    bool IsLive() const;
    void OnLiveToggled(bool live);
    /// View data while Live is ticked: the interval from now minus the span to VEX_TIME_FOREVER;
    /// false, with the reason shown and the focus on the span, when the span is not valid.
    bool TakeLiveInterval();
    void CreateIconButtons();
    void OnInitDialog();
    void RunOpeningQuery();
    void DrawStationRow(const ListDrawRequest &request);
    void DrawChannelRow(const ListDrawRequest &request);
    void ShowStatus(bool on);
    void SetSpanCells(int row, const CCatalogChannel &channel);
    /// Queries the catalogue of g_serverName into a fresh catalogue and takes it over; false
    /// when the query failed or was cancelled (nothing changed then), failure saying why.
    bool QueryCatalogInBackground(CQueryFailure *failure);
    /// Queries the data spans of the catalogue's channels and stores them; false when the query
    /// failed or was cancelled (the spans are unchanged then), failure saying why.
    bool QueryDataSpansInBackground(CQueryFailure *failure);
    /// A failed catalogue query's error box, text followed by the reason; a beep when cancelled.
    void ReportCatalogFailure(const CQueryFailure &failure, const QString &text,
                              const QString &caption);
    /// The span query of Update times and of the opening: the spans shown, or the failure
    /// told (a box naming server, port and reason when the server could not be reached, else
    /// a beep).
    void UpdateDataSpans();
    std::vector<int> ColumnWidths() const;
    void FocusField(CDateTimeEdit *field);
    void LoadCheckImages();
    /// The time stamp a field shows; -1 when it holds no valid time.
    static double FieldTime(const CDateTimeEdit &field);
    /// Shows time stamp t in a field, in the field's format.
    static void ShowFieldTime(CDateTimeEdit &field, double t);

    std::unique_ptr<CStationCatalog> m_catalog;
    CServerList m_serverList;
    CImageList m_checkImages;
    QIcon m_icon;
    QString m_formatLabelText;

    CDateTimeEdit *m_startField = nullptr;
    CDateTimeEdit *m_endField = nullptr;
    QComboBox *m_serverCombo = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_formatLabel = nullptr;
    CListCtrl *m_stationList = nullptr;
    CListCtrl *m_channelList = nullptr;
    QCheckBox *m_liveBox = nullptr;
    QComboBox *m_liveSpan = nullptr;
    /// The span read from quaver.ini, saved again when the typed one is not valid.
    int m_liveSpanSeconds = 0;
    std::vector<CIconButton *> m_iconButtons;

    bool m_initialized = false;
    bool m_ready = false;
};
